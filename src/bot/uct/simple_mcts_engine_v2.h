// The single-deal search: UCT over one fully known deal with random playouts, every value in the
// perspective team's frame, answering one MCTSMoveStatV2 per legal move of the seat to move.
//
// A deal the compact copy can hold is searched on it (CompactSearch), with the same results draw for draw;
// a deal that breaks its assumptions, and every search while the trace is on, goes through the public model.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "bot/model/card.h"
#include "bot/model/game_state.h"
#include "bot/uct/mcts_config_v2.h"
#include "bot/uct/mcts_move_stat_v2.h"
#include "bot/uct/mcts_node_v2.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/uct/mcts_random_streams.h"
#include "bot/uct/singing_aware_distribution.h"
#include "platform/core/random.h"

namespace kelvo_ai {

class CompactSearch;

class SimpleMCTSEngineV2 {
public:
    explicit SimpleMCTSEngineV2(std::optional<int> randomSeed = std::nullopt);
    ~SimpleMCTSEngineV2();
    SimpleMCTSEngineV2(const SimpleMCTSEngineV2&) = delete;
    SimpleMCTSEngineV2& operator=(const SimpleMCTSEngineV2&) = delete;

    // The caller's state is not changed (only the shared context's RootCardOwner grows). With a singing
    // collector every tree playout is the detailed one and adds one sample.
    std::vector<MCTSMoveStatV2> RunSearch(const mcts_kelvo_core::GameState& rootState,
                                          const MCTSPerspectiveContext& context, const MCTSConfigV2& config,
                                          SingingAwareDistribution* singingCollector = nullptr);
    // One playout after the only legal move (singing first); no collector sample.
    std::vector<MCTSMoveStatV2> HandleSingleMove(const mcts_kelvo_core::Card& move,
                                                 const mcts_kelvo_core::GameState& rootState,
                                                 const MCTSPerspectiveContext& context);
    void RunOneIteration(MCTSNodeV2& root, const mcts_kelvo_core::GameState& rootState,
                         const MCTSPerspectiveContext& context, const MCTSConfigV2& config,
                         SingingAwareDistribution* singingCollector);
    // The first child with the strictly largest selection value (unvisited children first); else the first.
    MCTSNodeV2* SelectChild(MCTSNodeV2& node, const MCTSConfigV2& config) const;
    // InvalidOperationException "Expand called but no unexplored moves available".
    MCTSNodeV2* Expand(MCTSNodeV2& node, mcts_kelvo_core::GameState& state);
    void Backpropagate(const std::vector<MCTSNodeV2*>& path, bool weWon, int ownScore, int oppScore);
    // The expanded root moves in expansion order, then the others in legal-move order with 0 visits.
    std::vector<MCTSMoveStatV2> CollectMoveStats(const MCTSNodeV2& root) const;

    // Empties a full trick; its winner leads the next one.
    static void HandleTrickCompletion(mcts_kelvo_core::GameState& state);
    static bool IsTerminal(const mcts_kelvo_core::GameState& state) { return state.IsGameOver(); }

    // The streams of singing choices and playout moves; absent ones are the process-wide generators.
    void SetRandomStreams(const MCTSRandomStreams& streams) { streams_ = streams; }
    const MCTSRandomStreams& RandomStreams() const { return streams_; }
    // On by default; off forces the public model (used to check that both give the same answers).
    void SetCompactPathEnabled(bool enabled) { compactPathEnabled_ = enabled; }
    bool LastSearchUsedCompactPath() const { return lastSearchUsedCompactPath_; }

private:
    void MoveStep(mcts_kelvo_core::GameState& state, const mcts_kelvo_core::Card& card) const;

    // Seeded from the constructor's seed; the search itself never draws from it.
    kelvo::platform::Random _random;
    std::vector<MCTSNodeV2*> _pathBuffer;
    MCTSRandomStreams streams_;
    bool compactPathEnabled_ = true;
    bool lastSearchUsedCompactPath_ = false;
    std::unique_ptr<CompactSearch> compact_;
};

}  // namespace kelvo_ai
