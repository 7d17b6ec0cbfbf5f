// WAV reading and writing.
#include "wave_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kelvo::tools::sounds {

namespace {

// Converts between WAV bytes and mono float samples, assembling multi-byte numbers low byte first
// so the host's byte order doesn't matter. Reading loads the whole file, then walks its chunks:
// the format chunk must come before the sample data, because its channel count and bit depth
// decide how frames are decoded. Writing builds the complete file in memory first. The byte
// readers don't check bounds, so callers must.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

WaveFile WaveFile::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        throw std::runtime_error(file.string() + " is not a WAV file");
    }
    WaveFile wave;
    int channels = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        // The loop condition guarantees that the eight header bytes exist, so the subtraction that
        // caps this size can't wrap.
        size_t size = Le32(b, at + 4);
        size_t body = at + 8;
        // A writer that streams may leave the size open; the chunk then runs to the end of the file.
        size = std::min(size, b.size() - body);
        // Sixteen bytes cover the furthest field read here, the bit depth at offsets 14 and 15.
        if (id == "fmt " && size >= 16) {
            if (Le16(b, body) != 1) throw std::runtime_error(file.string() + " is not PCM");
            channels = Le16(b, body + 2);
            wave.rate = static_cast<int>(Le32(b, body + 4));
            bits = Le16(b, body + 14);
        } else if (id == "data") {
            // Channels still at zero means no usable format chunk came first.
            if (channels <= 0 || (bits != 8 && bits != 16)) throw std::runtime_error(file.string() + ": unsupported format");
            size_t frame = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
            // An incomplete frame at the end is dropped.
            for (size_t f = body; f + frame <= body + size; f += frame) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    size_t s = f + static_cast<size_t>(c) * static_cast<size_t>(bits / 8);
                    // 16-bit samples are signed, so 0xC000 becomes -16384 and then -0.5; 8-bit
                    // ones are unsigned around 128, so 192 becomes 0.5.
                    sum += bits == 16 ? static_cast<float>(static_cast<int16_t>(Le16(b, s))) / 32768.0f
                                      : (static_cast<float>(b[s]) - 128.0f) / 128.0f;
                }
                wave.samples.push_back(sum / static_cast<float>(channels));
            }
            // The first data chunk ends the read, even if it is empty.
            return wave;
        }
        // Chunks are padded to even length: a 5-byte body at 20 puts the next header at 26.
        at = body + size + (size & 1);
    }
    throw std::runtime_error(file.string() + " has no samples");
}

void WaveFile::Write(const std::filesystem::path& file) const {
    std::string out = "RIFF";
    auto bytes = static_cast<uint32_t>(samples.size() * 2);
    // Counts everything after this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // header, then the samples.
    Put32(out, 36 + bytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, bytes);
    for (float s : samples) {
        // Scaling by 32767 keeps +1 within int16_t, so a -32768 that was read comes back as
        // -32767.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    std::ofstream f(file, std::ios::binary);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace kelvo::tools::sounds
