// An audio source on a scene object: plays its clip, or any clip once (several may overlap), at its volume
// unless muted; playing lasts the clip's length on the frame clock.
#pragma once

#include <memory>

#include "platform/host/component.h"
#include "platform/resources/audio_clip.h"

namespace kelvo::platform::audio {

class AudioSource final : public host::Cloneable<AudioSource> {
public:
    std::shared_ptr<const AudioClip> clip;
    bool playOnAwake = true;
    bool mute = false;
    float volume = 1;

    void Play();
    void PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale = 1);
    void Stop() { playingUntil_ = 0; }
    // True while the last Play's clip runs (one-shots do not count, as engines have it).
    bool IsPlaying() const;

protected:
    void OnEnable() override {
        if (playOnAwake && clip) Play();
    }

private:
    void Send(const AudioClip& c, float v) const;
    double playingUntil_ = 0;
};

}  // namespace kelvo::platform::audio
