// A node of the single-deal search tree: the move that reached it, its visit and score counters, and its
// legal moves with those not yet expanded (always taken from the end of the list).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "bot/model/card.h"
#include "bot/model/game_state.h"

namespace kelvo_ai {

class MCTSNodeV2 {
public:
    std::optional<mcts_kelvo_core::Card> Move;
    int MovePlayerId;
    MCTSNodeV2* Parent;
    // In the order they were expanded; the node owns them.
    std::vector<std::unique_ptr<MCTSNodeV2>> Children;
    int TotalSimulations = 0;
    int WinCount = 0;
    double SumOwnScore = 0;
    double SumOppScore = 0;
    int SingPoints = 0;
    std::optional<char> SingSuit;

    MCTSNodeV2(std::optional<mcts_kelvo_core::Card> move, int movePlayerId, MCTSNodeV2* parent);

    int LossCount() const { return TotalSimulations - WinCount; }
    double PWin() const { return TotalSimulations == 0 ? 0.5 : static_cast<double>(WinCount) / TotalSimulations; }
    double MeanOwnScore() const { return TotalSimulations == 0 ? 0.0 : SumOwnScore / TotalSimulations; }
    double MeanOppScore() const { return TotalSimulations == 0 ? 0.0 : SumOppScore / TotalSimulations; }
    bool IsFullyExpanded() const { return _unexploredMoves && _unexploredMoves->empty(); }
    bool HasUnexploredMoves() const { return _unexploredMoves && !_unexploredMoves->empty(); }
    bool HasMoveLists() const { return _legalMoves.has_value(); }

    // Only the first call counts: a copy of allowedMoves when given, else the legal moves of the state's
    // current player; the unexplored moves are a second copy.
    void InitializeLegalMoves(const mcts_kelvo_core::GameState& state,
                              const std::vector<mcts_kelvo_core::Card>* allowedMoves = nullptr);
    // InvalidOperationException before InitializeLegalMoves.
    const std::vector<mcts_kelvo_core::Card>& LegalMoves() const;
    std::optional<mcts_kelvo_core::Card> PopUnexploredMove();
    MCTSNodeV2* AddChild(std::unique_ptr<MCTSNodeV2> child);
    MCTSNodeV2* FindChild(const mcts_kelvo_core::Card& move) const;
    void RecordResult(bool weWon, int ownScore, int oppScore);

private:
    std::optional<std::vector<mcts_kelvo_core::Card>> _legalMoves;
    std::optional<std::vector<mcts_kelvo_core::Card>> _unexploredMoves;
};

}  // namespace kelvo_ai
