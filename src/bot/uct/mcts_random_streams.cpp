// Resolving the streams of a search to the process-wide generators when absent.
#include "bot/uct/mcts_random_streams.h"

#include "bot/model/game_state.h"
#include "bot/uct/mcts_rollout_simulator.h"

namespace kelvo_ai {

using mcts_kelvo_core::GameState;

kelvo::platform::IRandom& MCTSRandomStreams::SingingOrDefault() const {
    return Singing != nullptr ? *Singing : GameState::SingingRandom();
}

kelvo::platform::IRandom& MCTSRandomStreams::PlayoutOrDefault() const {
    return Playout != nullptr ? *Playout : MCTSRolloutSimulator::PlayoutRandom();
}

}  // namespace kelvo_ai
