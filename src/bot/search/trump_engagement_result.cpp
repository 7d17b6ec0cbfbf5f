// Per-level probabilities of one candidate trump.
#include "bot/search/trump_engagement_result.h"

#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_ai {

using kelvo::platform::Format;

// Integer division rounds toward zero, so 61 to 69 give index 0 rather than -1, and 239 gives 16,
// the last entry. Widening the limits by one on either side would index outside the array: 60
// gives -1 and 240 gives 17.
double TrumpEngagementResult::GetProbability(int level) const {
    if (level < 61 || level > 239) return 0;
    return P[static_cast<std::size_t>((level - 70) / 10)];
}

double TrumpEngagementResult::GetPlayerProbability(int level) const {
    // The same rounding applies with a base of 20: 11 maps to 0 and 139 to 11, the last of the 12
    // entries.
    if (level < 11 || level > 139) return 0;
    return PlayerP[static_cast<std::size_t>((level - 20) / 10)];
}

void TrumpEngagementResult::SetProbability(int level, double p) {
    // A level out of range is ignored silently. One between two steps overwrites the lower step's
    // entry, so 85 sets the value for 80.
    if (level < 61 || level > 239) return;
    P[static_cast<std::size_t>((level - 70) / 10)] = p;
}

int TrumpEngagementResult::GetMaxBidAtConfidence(double threshold) const {
    // Searching from the top finds the highest passing level even if a lower one fails. A
    // threshold of 0 is met by an untouched entry and returns 230.
    for (int i = LevelCount - 1; i >= 0; --i) {
        if (P[static_cast<std::size_t>(i)] >= threshold) return 70 + 10 * i;
    }
    return 0;
}

void TrumpEngagementResult::ComputeProbabilities() {
    // The distributions must be filled before this call, since P and PlayerP are overwritten from
    // whatever they hold.
    if (SingingAwareDistribution.SampleCount() == 0) {
        kelvo::platform::Log::Info(Format("[SingingAware] Trump {0}: Using OLD logic (fallback), SampleCount=0", TrumpSuit));
        for (int i = 0; i < LevelCount; ++i) {
            P[static_cast<std::size_t>(i)] = Distribution.GetBidLevelSuccessProbability(70 + 10 * i);
        }
    } else {
        kelvo::platform::Log::Info(Format("[SingingAware] Trump {0}: {1} samples ({2} with singing), MeanBase={3:F1}, MeanSing={4:F1}",
                                          TrumpSuit, SingingAwareDistribution.SampleCount(),
                                          SingingAwareDistribution.SamplesWithSinging(),
                                          SingingAwareDistribution.MeanBaseScore(),
                                          SingingAwareDistribution.MeanSingingPoints()));
        // These point-based values serve only the comparison in the log; P comes from the
        // singing-aware samples.
        std::array<double, LevelCount> pointBased{};
        std::array<int, LevelCount> levels{};
        for (int i = 0; i < LevelCount; ++i) {
            const int level = 70 + 10 * i;
            levels[static_cast<std::size_t>(i)] = level;
            pointBased[static_cast<std::size_t>(i)] = Distribution.GetBidLevelSuccessProbability(level);
        }
        // Entry i of levels and of P belong to the same contract, so both must keep the same order
        // and length.
        SingingAwareDistribution.GetWinProbabilitiesAtBids(levels, P);
        std::string line = Format("[SingingAware] Trump {0} comparison (OLD vs NEW): ", TrumpSuit);
        for (int level : {80, 90, 100, 110}) {
            const std::size_t i = static_cast<std::size_t>((level - 70) / 10);
            line += Format("{0}:({1:F0}%→{2:F0}%) ", level, pointBased[i] * 100, P[i] * 100);
        }
        kelvo::platform::Log::Info(line);
    }
    for (int i = 0; i < PlayerLevelCount; ++i) {
        PlayerP[static_cast<std::size_t>(i)] = PlayerDistribution.GetSuccessProbability(20 + 10 * i);
    }
}

std::string TrumpEngagementResult::GetProbabilityTable() const {
    std::string text;
    for (int i = 0; i < LevelCount; ++i) {
        if (i > 0) text += ' ';
        // The cast cuts off the fraction, so 0.557 is shown as 55%.
        text += Format("{0}:{1}%", 70 + 10 * i, static_cast<int>(P[static_cast<std::size_t>(i)] * 100));
    }
    return text;
}

// Only the samples and probabilities are cleared; the suit, seat and strength figures keep their
// values.
void TrumpEngagementResult::Reset() {
    Distribution.Reset();
    PlayerDistribution.Reset();
    SingingAwareDistribution.Reset();
    P.fill(0);
    PlayerP.fill(0);
}

std::string TrumpEngagementResult::ToString() const {
    return Format("{0}: Mean={1:F0} | {2}", TrumpSuit, Distribution.Mean(), GetProbabilityTable());
}

}  // namespace kelvo_ai
