// Everything the bidding engine learns about one candidate trump for one seat: the team's points per
// sampled deal, the singing-aware samples of every playout, the suit's strength figures, and the resulting
// probability of making each contract from 70 to 230.
#pragma once

#include <array>
#include <string>

#include "bot/search/point_distribution.h"
#include "bot/uct/singing_aware_distribution.h"

namespace kelvo_ai {

class TrumpEngagementResult {
public:
    static constexpr int LevelCount = 17;       // 70, 80, ..., 230
    static constexpr int PlayerLevelCount = 12;  // 20, 30, ..., 130

    char TrumpSuit = 'O';
    int PlayerIndex = 0;
    PointDistribution Distribution;
    PointDistribution PlayerDistribution;
    kelvo_ai::SingingAwareDistribution SingingAwareDistribution;
    int CardCount = 0;
    int TotalPoints = 0;
    double EngagementPower = 0;
    double ColorSingPower = 0;
    std::array<double, LevelCount> P{};
    std::array<double, PlayerLevelCount> PlayerP{};

    // 0 outside 61 to 239; 61 to 79 read the entry of 70, 80 to 89 that of 80, and so on.
    double GetProbability(int level) const;
    double GetPlayerProbability(int level) const;
    void SetProbability(int level, double p);
    // The highest level from 230 down to 70 whose probability reaches the threshold; 0 when none.
    int GetMaxBidAtConfidence(double threshold) const;
    // Fills P (singing-aware when there are such samples, else from the point samples) and PlayerP, and
    // logs the comparison lines.
    void ComputeProbabilities();
    // "{0}:{1}%" per level joined by " ".
    std::string GetProbabilityTable() const;
    void Reset();
    // "{0}: Mean={1:F0} | {2}"
    std::string ToString() const;
};

}  // namespace kelvo_ai
