// Settings of one single-deal search: the iteration budget and the two constants of the selection rule.
#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace kelvo_ai {

class MCTSConfigV2 {
public:
    // Divisor of the mean own score in the selection rule.
    static constexpr double MAX_SCORE = 230.0;
    static const MCTSConfigV2 Default;

    int Iterations = 500;
    double ExplorationConstant = 1.414;
    double ScoreWeight = 0.1;
    // Not read by the search.
    std::optional<int> RandomSeed;

    MCTSConfigV2 Clone() const { return *this; }

    // The selection value of a child: +infinity without visits, else
    // win rate + ScoreWeight * mean own / MAX_SCORE + C * sqrt(logParentVisits / visits).
    // Both search paths use this one expression, so they rank children identically.
    double SelectionValue(int winCount, int visits, double sumOwnScore, double logParentVisits) const {
        if (visits == 0) return std::numeric_limits<double>::infinity();
        const double n = visits;
        return winCount / n + ScoreWeight * ((sumOwnScore / n) / MAX_SCORE) +
               ExplorationConstant * std::sqrt(logParentVisits / n);
    }
};

inline const MCTSConfigV2 MCTSConfigV2::Default{};

}  // namespace kelvo_ai
