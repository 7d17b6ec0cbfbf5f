// Tree nodes of the single-deal search.
#include "bot/uct/mcts_node_v2.h"

#include "platform/core/errors.h"

namespace kelvo_ai {

using mcts_kelvo_core::Card;
using mcts_kelvo_core::GameState;

// Keeps the bookkeeping of one search node. The move lists are filled once, moves leave the
// unexplored copy as they are expanded, and each playout adds to running totals from which the
// means are derived. Children are owned by the node, while Parent is a plain back pointer.
MCTSNodeV2::MCTSNodeV2(std::optional<Card> move, int movePlayerId, MCTSNodeV2* parent)
    : Move(move), MovePlayerId(movePlayerId), Parent(parent) {}

void MCTSNodeV2::InitializeLegalMoves(const GameState& state, const std::vector<Card>* allowedMoves) {
    // Refilling would bring back moves that were already popped, and they would be expanded a
    // second time.
    if (_legalMoves) return;
    if (allowedMoves != nullptr) {
        _legalMoves = *allowedMoves;
    } else {
        mcts_kelvo_core::Deck buffer;
        const mcts_kelvo_core::Deck& moves = GameState::GetPossibleMoves(
            *state.PlayerDecks.at(static_cast<std::size_t>(state.CurrentPlayer)), state.PlayedCards->GetCards(),
            state.PartFire(), buffer);
        _legalMoves = moves.GetCards();
    }
    _unexploredMoves = *_legalMoves;
}

const std::vector<Card>& MCTSNodeV2::LegalMoves() const {
    if (!_legalMoves) {
        throw kelvo::platform::InvalidOperationException("LegalMoves not initialized. Call InitializeLegalMoves first.");
    }
    return *_legalMoves;
}

std::optional<Card> MCTSNodeV2::PopUnexploredMove() {
    // Missing lists and used-up lists both give nullopt, so the caller must test the result.
    if (!_unexploredMoves || _unexploredMoves->empty()) return std::nullopt;
    const Card move = _unexploredMoves->back();
    _unexploredMoves->pop_back();
    return move;
}

MCTSNodeV2* MCTSNodeV2::AddChild(std::unique_ptr<MCTSNodeV2> child) {
    Children.push_back(std::move(child));
    // The pointer stays valid when Children grows, because only the unique_ptr is relocated, not
    // the node.
    return Children.back().get();
}

MCTSNodeV2* MCTSNodeV2::FindChild(const Card& move) const {
    for (const auto& child : Children) {
        if (child->Move && *child->Move == move) return child.get();
    }
    return nullptr;
}

void MCTSNodeV2::RecordResult(bool weWon, int ownScore, int oppScore) {
    ++TotalSimulations;
    if (weWon) ++WinCount;
    SumOwnScore += ownScore;
    SumOppScore += oppScore;
}

}  // namespace kelvo_ai
