// The synthesised effects and the finishing.
#include "sound_synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo::tools::sounds {

namespace {

// Builds each effect by adding decaying waves into a silent buffer and then passing it to Finish.
// The adding steps mix into what is already there, so sounds may overlap and exceed full scale
// until Finish, which must come last, sets the peak. Sounds that run past the buffer's end are cut
// off, so its length must cover the last one. The noise comes from fixed seeds, which makes the
// output repeatable.
WaveFile Silence(double seconds) {
    WaveFile w;
    w.rate = SoundSynthesizer::Rate;
    w.samples.assign(static_cast<size_t>(seconds * SoundSynthesizer::Rate), 0.0f);
    return w;
}

// A small fixed generator, so every build makes the same files.
struct Noise {
    uint32_t state;
    // The state wraps at 32 bits. Its top 24 bits, divided by 2 to the 23rd and less 1, give a
    // value from -1 up to just below 1.
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

}  // namespace

// The start must not be negative, because it is converted to an unsigned index.
void SoundSynthesizer::AddSnap(WaveFile& wave, double at, float gain, uint32_t seed) {
    Noise noise{seed};
    auto start = static_cast<size_t>(at * Rate);
    const double length = 0.06;
    float low = 0, band = 0;
    for (size_t i = 0; i < static_cast<size_t>(length * Rate) && start + i < wave.samples.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        // Noise through a one-pole low-pass, less its slower copy: a papery band around 2-4 kHz.
        float n = noise.Next();
        low += 0.45f * (n - low);
        band += 0.08f * (low - band);
        double crack = (low - band) * std::exp(-t / 0.008);
        double knock = 0.5 * std::sin(2 * std::numbers::pi * 190 * t) * std::exp(-t / 0.018);
        // Rises from 0 over 0.8 ms, about 35 samples, so the snap does not begin with a jump.
        double attack = std::min(1.0, t / 0.0008);
        wave.samples[start + i] += static_cast<float>(gain * attack * (crack + knock));
    }
}

void SoundSynthesizer::AddBell(WaveFile& wave, double at, double hz, double seconds, float gain) {
    auto start = static_cast<size_t>(at * Rate);
    for (size_t i = 0; i < static_cast<size_t>(seconds * Rate) && start + i < wave.samples.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double attack = std::min(1.0, t / 0.003);
        // A fundamental with two softer partials that fade faster, as a small bell's do.
        double v = std::sin(2 * std::numbers::pi * hz * t) * std::exp(-t / 0.22) +
                   0.35 * std::sin(2 * std::numbers::pi * hz * 2.0 * t) * std::exp(-t / 0.09) +
                   0.15 * std::sin(2 * std::numbers::pi * hz * 3.01 * t) * std::exp(-t / 0.05);
        wave.samples[start + i] += static_cast<float>(gain * attack * v);
    }
}

WaveFile SoundSynthesizer::CardPlay() {
    WaveFile w = Silence(0.14);
    AddSnap(w, 0.005, 1.0f, 17);
    Finish(w);
    return w;
}

WaveFile SoundSynthesizer::Deal() {
    WaveFile w = Silence(0.62);
    Noise jitter{99};
    for (int i = 0; i < 10; ++i) {
        // Snaps start about 52 ms apart, shifted by up to 6 ms, and last 60 ms, so neighbours
        // usually overlap. The last ends by about 0.54 s, within the buffer.
        double at = 0.005 + 0.052 * i + 0.006 * jitter.Next();
        // The first snap can come out at 0.005 - 0.006 = -0.001 s, hence the clamp. The gain
        // varies from 0.55 to 0.95, and each snap has its own seed so that no two share the same
        // noise.
        AddSnap(w, std::max(0.0, at), 0.75f + 0.2f * jitter.Next(), 1000u + static_cast<uint32_t>(i) * 7919u);
    }
    Finish(w);
    return w;
}

WaveFile SoundSynthesizer::TrickEnd() {
    WaveFile w = Silence(0.75);
    AddBell(w, 0.0, 659.25, 0.6, 0.8f);   // E5
    // Starts while the first note still rings and ends at 0.74 s, just inside the buffer.
    AddBell(w, 0.14, 880.0, 0.6, 0.8f);   // A5
    Finish(w);
    return w;
}

WaveFile SoundSynthesizer::Late() {
    WaveFile w = Silence(0.8);
    for (int i = 0; i < 4; ++i) {
        // Ticks start 0.19 s apart, the last at 0.58 s.
        auto start = static_cast<size_t>((0.01 + 0.19 * i) * Rate);
        double hz = i % 2 == 0 ? 2100 : 1600;  // tick, tock
        for (size_t k = 0; k < static_cast<size_t>(0.05 * Rate) && start + k < w.samples.size(); ++k) {
            double t = static_cast<double>(k) / Rate;
            double attack = std::min(1.0, t / 0.001);
            w.samples[start + k] += static_cast<float>(attack * std::sin(2 * std::numbers::pi * hz * t) * std::exp(-t / 0.012));
        }
    }
    Finish(w);
    return w;
}

// Works at the wave's own rate, so clips not made at Rate are handled too.
void SoundSynthesizer::Finish(WaveFile& wave, float threshold, double fadeInMs, double fadeOutMs) {
    auto& s = wave.samples;
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // A silent or empty wave is left as it is, since there is no peak to measure against.
    if (peak <= 0) return;
    size_t first = 0, last = s.size();
    while (first < last && std::fabs(s[first]) < threshold * peak) ++first;
    while (last > first && std::fabs(s[last - 1]) < threshold * peak) --last;
    // A few milliseconds kept around the sound, so the fades fall on its quiet edges.
    auto pad = static_cast<size_t>(0.004 * wave.rate);
    // The indices are unsigned, so subtracting without this test would wrap round near the start.
    first = first > pad ? first - pad : 0;
    last = std::min(s.size(), last + pad);
    s = std::vector<float>(s.begin() + static_cast<std::ptrdiff_t>(first), s.begin() + static_cast<std::ptrdiff_t>(last));
    // Both fades are limited to the clip's length, and on a very short clip they may overlap.
    auto fadeIn = std::min(s.size(), static_cast<size_t>(fadeInMs / 1000 * wave.rate));
    auto fadeOut = std::min(s.size(), static_cast<size_t>(fadeOutMs / 1000 * wave.rate));
    for (size_t i = 0; i < fadeIn; ++i) {
        // A raised cosine: 0 at the first sample and 0.5 halfway through the fade.
        s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(fadeIn)));
    }
    for (size_t i = 0; i < fadeOut; ++i) {
        s[s.size() - 1 - i] *=
            static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(fadeOut)));
    }
    // Measured again because trimming keeps the loudest sample but a fade may have lowered it. If
    // the peak is now 0.5, each sample is multiplied by 1.4 to reach 0.7.
    peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // The fades can bring a tiny clip down to zero, which must not become a divisor.
    if (peak > 0) {
        for (float& v : s) v *= PeakLevel / peak;
    }
}

}  // namespace kelvo::tools::sounds
