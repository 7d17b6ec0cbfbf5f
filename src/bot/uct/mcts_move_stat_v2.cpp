// Move statistics of a root move.
#include "bot/uct/mcts_move_stat_v2.h"

#include "bot/uct/mcts_node_v2.h"
#include "platform/core/format.h"

namespace kelvo_ai {

// Copies a searched root child's counters and singing into a value that no longer depends on the
// tree, and renders such a value as one line of text.
MCTSMoveStatV2 MCTSMoveStatV2::FromNode(const MCTSNodeV2& node) {
    MCTSMoveStatV2 stat;
    if (node.Move) stat.Move = *node.Move;
    stat.Visits = node.TotalSimulations;
    stat.WinCount = node.WinCount;
    stat.SumOwnScore = node.SumOwnScore;
    stat.SumOppScore = node.SumOppScore;
    stat.SingPoints = node.SingPoints;
    stat.SingSuit = node.SingSuit;
    return stat;
}

// An unvisited move still prints: PWin gives 0.5 and both means 0.0, so nothing is divided by
// zero.
std::string MCTSMoveStatV2::ToString() const {
    return kelvo::platform::Format("{0}: {1}v, {2:P1} win, Own:{3:F1}, Opp:{4:F1}", Move.ToString(), Visits, PWin(),
                                   MeanOwnScore(), MeanOppScore());
}

}  // namespace kelvo_ai
