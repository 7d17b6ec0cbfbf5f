// Our sound effects, made from numbers: a soft card snap, a riffle of snaps for the deal, a two-note
// chime for a trick, a ticking warning for a late turn; and the finishing every clip gets, spoken ones
// too: silence trimmed, short fades so nothing clicks at either end, and the peak set below full scale.
#pragma once

#include <cstdint>

#include "wave_file.h"

namespace kelvo::tools::sounds {

class SoundSynthesizer {
public:
    static constexpr int Rate = 44100;
    static constexpr float PeakLevel = 0.7f;  // about 3 dB below full scale

    static WaveFile CardPlay();
    static WaveFile Deal();
    static WaveFile TrickEnd();
    static WaveFile Late();

    // Trims what is quieter than the threshold (of the peak) at both ends, fades in and out over the
    // given milliseconds, and scales the peak to PeakLevel.
    static void Finish(WaveFile& wave, float threshold = 0.02f, double fadeInMs = 4, double fadeOutMs = 20);

private:
    // One snap added at the given second: filtered noise with a fast decay over a low knock.
    static void AddSnap(WaveFile& wave, double at, float gain, uint32_t seed);
    static void AddBell(WaveFile& wave, double at, double hz, double seconds, float gain);
};

}  // namespace kelvo::tools::sounds
