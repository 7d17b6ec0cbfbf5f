// Where audio sources send the clips they play: the device output (with the window), or a recording
// sink that lists what played and when, for tests and headless runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/audio_clip.h"

namespace kelvo::platform::audio {

class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    virtual void Play(const AudioClip& clip, float volume) = 0;
};

class RecordingAudioSink final : public IAudioSink {
public:
    struct Entry {
        std::string clip;
        double time;    // the frame clock's time when it started
        int64_t frame;  // and its frame
        float volume;
    };

    void Play(const AudioClip& clip, float volume) override;
    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<std::string> ClipNames() const;
    void Clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

// The sink sources play to: the one set, else a process-wide recording sink.
class AudioOutput {
public:
    static IAudioSink& Current();
    static void SetCurrent(IAudioSink* sink);
    static RecordingAudioSink& DefaultRecording();
};

}  // namespace kelvo::platform::audio
