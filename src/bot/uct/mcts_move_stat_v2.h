// The answer of a single-deal search for one root move: visits, wins and score sums in the perspective
// team's frame, and what the mover sang before the card in the iteration that first tried it.
#pragma once

#include <optional>
#include <string>

#include "bot/model/card.h"

namespace kelvo_ai {

class MCTSNodeV2;

struct MCTSMoveStatV2 {
    mcts_kelvo_core::Card Move{1, 'O'};
    int Visits = 0;
    int WinCount = 0;
    double SumOwnScore = 0;
    double SumOppScore = 0;
    int SingPoints = 0;
    std::optional<char> SingSuit;

    double PWin() const { return Visits == 0 ? 0.5 : static_cast<double>(WinCount) / Visits; }
    double MeanOwnScore() const { return Visits == 0 ? 0.0 : SumOwnScore / Visits; }
    double MeanOppScore() const { return Visits == 0 ? 0.0 : SumOppScore / Visits; }

    static MCTSMoveStatV2 FromNode(const MCTSNodeV2& node);
    // "{0}: {1}v, {2:P1} win, Own:{3:F1}, Opp:{4:F1}"
    std::string ToString() const;

    bool operator==(const MCTSMoveStatV2&) const = default;
};

}  // namespace kelvo_ai
