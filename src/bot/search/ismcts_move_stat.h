// The card-play search's result for one candidate card, summed over every sampled deal in which the card
// was legal, in the frame of the engaged team.
#pragma once

#include "bot/model/card.h"

namespace MCTS2_Standalone::SimpleMCTS {

struct ISMCTSMoveStat {
    mcts_kelvo_core::Card Move{1, 'O'};
    int Visits = 0;
    // The engaged team's mean score per visit, and the defending team's.
    double MeanScore = 0;
    double MeanScoreOpponent = 0;
    // This card's share of all visits, 0 to 1.
    double SoftProb = 0;
    // Share of this card's visits that the engaged team won (0.5 without visits).
    double ProbabilityWin = 0.5;
    int TotalWinCount = 0;

    ISMCTSMoveStat() = default;
    ISMCTSMoveStat(mcts_kelvo_core::Card move, int visits, double meanScore, double meanScoreOpponent,
                   double softProb, double probabilityWin, int totalWinCount)
        : Move(move),
          Visits(visits),
          MeanScore(meanScore),
          MeanScoreOpponent(meanScoreOpponent),
          SoftProb(softProb),
          ProbabilityWin(probabilityWin),
          TotalWinCount(totalWinCount) {}

    bool operator==(const ISMCTSMoveStat&) const = default;
};

}  // namespace MCTS2_Standalone::SimpleMCTS
