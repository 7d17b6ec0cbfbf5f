// A captured search tree of one sampled deal: the facts of the deal and the root of the explored moves.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "bot/trace/mcts_tree_node.h"

namespace kelvo_ai {

struct MCTSTreeData {
    std::string Title;
    int PerspectivePlayer = 0;
    std::string Trump;
    // Seat label of the engaged seat.
    std::string EngagedPlayer;
    int PartValue = 0;
    std::array<int, 2> InitialScores{0, 0};
    int TotalIterations = 0;
    std::optional<MCTSTreeNode> Root;
};

}  // namespace kelvo_ai
