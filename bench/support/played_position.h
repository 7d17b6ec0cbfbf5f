// A bot's decision point for the benchmarks: a seeded deal (seat 1 engaged with trump C at 100) after a
// number of random legal cards, with the information set fed every bid and card, the seat to move deciding.
#pragma once

#include <cstdint>
#include <memory>

#include "bot/model/game_state.h"
#include "bot/infoset/information_set_manager.h"

namespace kelvo_bench {

struct PlayedPosition {
    std::unique_ptr<mcts_kelvo_core::GameState> State;
    MCTS2_Standalone::InformationSet::InformationSetManager Info;
    int Perspective = 0;
};

// Also sets the match state the biased probabilities read (trump, engaged seat, card play).
std::unique_ptr<PlayedPosition> MakePlayedPosition(uint64_t seed, int moves);

}  // namespace kelvo_bench
