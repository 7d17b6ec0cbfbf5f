// A mono sound as floating-point samples at a rate, read from and written to 16-bit PCM WAV files: the
// form espeak-ng writes and the one the app's resources load.
#pragma once

#include <filesystem>
#include <vector>

namespace kelvo::tools::sounds {

struct WaveFile {
    int rate = 44100;
    std::vector<float> samples;  // -1 to 1

    double Seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0; }
    // Reads 8- or 16-bit PCM; several channels are mixed down. Throws std::runtime_error.
    static WaveFile Read(const std::filesystem::path& file);
    // Writes 16-bit PCM, clipping at full scale. Throws std::runtime_error.
    void Write(const std::filesystem::path& file) const;
};

}  // namespace kelvo::tools::sounds
