// A short sound loaded from the assets (a WAV): its name, format and samples, played by audio sources.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::platform {

class AudioClip {
public:
    // sampleFormat is SDL's audio format code of the samples; 0 takes the usual one for the width
    // (unsigned 8-bit, signed 16-bit little-endian, 32-bit float).
    AudioClip(std::string name, int frequency, int channels, int bytesPerSample, std::vector<uint8_t> data,
              uint16_t sampleFormat = 0)
        : id_(NextId()), name_(std::move(name)), frequency_(frequency), channels_(channels),
          bytesPerSample_(bytesPerSample), sampleFormat_(sampleFormat ? sampleFormat : DefaultFormat(bytesPerSample)),
          data_(std::move(data)) {}

    // Unique for the process, so an output can cache what it made of the clip.
    uint64_t Id() const { return id_; }

    const std::string& Name() const { return name_; }
    int Frequency() const { return frequency_; }
    int Channels() const { return channels_; }
    int BytesPerSample() const { return bytesPerSample_; }
    uint16_t SampleFormat() const { return sampleFormat_; }
    int Samples() const {
        int frame = channels_ * bytesPerSample_;
        return frame > 0 ? static_cast<int>(data_.size()) / frame : 0;
    }
    double Length() const { return frequency_ > 0 ? static_cast<double>(Samples()) / frequency_ : 0.0; }
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    static uint64_t NextId() {
        static std::atomic<uint64_t> next{1};
        return next++;
    }
    static uint16_t DefaultFormat(int bytesPerSample) {
        switch (bytesPerSample) {
            case 1: return 0x0008;  // AUDIO_U8
            case 4: return 0x8120;  // AUDIO_F32LSB
            default: return 0x8010;  // AUDIO_S16LSB
        }
    }

    uint64_t id_;
    std::string name_;
    int frequency_;
    int channels_;
    int bytesPerSample_;
    uint16_t sampleFormat_;
    std::vector<uint8_t> data_;
};

}  // namespace kelvo::platform
