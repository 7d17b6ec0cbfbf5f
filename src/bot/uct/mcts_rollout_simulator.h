// Uniformly random playouts of a deal to its end, judged in the perspective team's frame. Every seat plays
// a random legal card (one draw per move, even when there is one card), and a seat of the engaged team
// sings a random open option whenever the singing window is open.
#pragma once

#include <tuple>

#include "bot/model/game_state.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/uct/mcts_random_streams.h"
#include "bot/uct/rollout_result_detailed.h"
#include "platform/core/random.h"

namespace kelvo_ai {

class MCTSRolloutSimulator {
public:
    MCTSRolloutSimulator() = delete;

    // (weWon, own score, opponents' score), sung points included. The forms without streams draw from the
    // process-wide generators.
    static std::tuple<bool, int, int> Simulate(const mcts_kelvo_core::GameState& state,
                                               const MCTSPerspectiveContext& context);
    static std::tuple<bool, int, int> Simulate(const mcts_kelvo_core::GameState& state,
                                               const MCTSPerspectiveContext& context, const MCTSRandomStreams& streams);
    // The same playout with the base points and each team's singing apart; no trace calls.
    static RolloutResultDetailed SimulateDetailed(const mcts_kelvo_core::GameState& state,
                                                  const MCTSPerspectiveContext& context);
    static RolloutResultDetailed SimulateDetailed(const mcts_kelvo_core::GameState& state,
                                                  const MCTSPerspectiveContext& context,
                                                  const MCTSRandomStreams& streams);
    static bool IsGameOver(const mcts_kelvo_core::GameState& state) { return state.IsGameOver(); }

    // The process-wide playout generator.
    static kelvo::platform::IRandom& PlayoutRandom();
    // Reseeds the playout generator (from RandomSeeds). For test fixtures.
    static void ResetProcessState();
};

}  // namespace kelvo_ai
