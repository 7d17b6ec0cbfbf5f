// The device output behind audio sources: clips played once each through SDL2_mixer on enough channels
// that a deal, a card and a spoken announcement overlap. Each clip is converted to the device's format
// once and kept. Without a device (a machine without sound) it stays silent and says so once in the
// log; nothing it does is an error.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio/audio_sink.h"

struct Mix_Chunk;

namespace kelvo::platform::audio {

class MixerAudioSink final : public IAudioSink {
public:
    struct Options {
        int frequency = 44100;
        int channels = 2;
        int chunkSize = 1024;  // sample frames per device buffer (about 23 ms)
        int mixChannels = 16;  // sounds that may play at once
    };

    MixerAudioSink();
    explicit MixerAudioSink(Options options);
    ~MixerAudioSink() override;
    MixerAudioSink(const MixerAudioSink&) = delete;
    MixerAudioSink& operator=(const MixerAudioSink&) = delete;

    bool IsOpen() const { return open_; }
    // Plays from the start on a free channel; when all are busy, the oldest sound gives way.
    void Play(const AudioClip& clip, float volume) override;
    void StopAll();
    int PlayingChannels() const;
    size_t ConvertedClips() const { return chunks_.size(); }

private:
    struct Converted {
        std::vector<uint8_t> samples;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* ChunkFor(const AudioClip& clip);

    bool open_ = false;
    int deviceFrequency_ = 0;
    uint16_t deviceFormat_ = 0;
    int deviceChannels_ = 0;
    std::map<uint64_t, std::unique_ptr<Converted>> chunks_;  // by clip id
};

}  // namespace kelvo::platform::audio
