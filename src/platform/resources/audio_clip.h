// A short sound loaded from the assets (a WAV): its name, format and samples, played by audio sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::platform {

class AudioClip {
public:
    AudioClip(std::string name, int frequency, int channels, int bytesPerSample, std::vector<uint8_t> data)
        : name_(std::move(name)), frequency_(frequency), channels_(channels), bytesPerSample_(bytesPerSample),
          data_(std::move(data)) {}

    const std::string& Name() const { return name_; }
    int Frequency() const { return frequency_; }
    int Channels() const { return channels_; }
    int Samples() const {
        int frame = channels_ * bytesPerSample_;
        return frame > 0 ? static_cast<int>(data_.size()) / frame : 0;
    }
    double Length() const { return frequency_ > 0 ? static_cast<double>(Samples()) / frequency_ : 0.0; }
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::string name_;
    int frequency_;
    int channels_;
    int bytesPerSample_;
    std::vector<uint8_t> data_;
};

}  // namespace kelvo::platform
