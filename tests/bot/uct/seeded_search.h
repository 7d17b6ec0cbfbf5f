// One search of a deal on a fresh engine with its own seeded singing and playout streams, the way the
// card-play search runs each deal, so tests can compare paths, seats and threads on equal streams.
#pragma once

#include <cstdint>
#include <vector>

#include "bot/model/game_state.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/uct/mcts_random_streams.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "bot/uct/singing_aware_distribution.h"
#include "platform/core/random.h"

namespace kelvo_bot_tests {

struct SeededSearch {
    uint64_t SingingSeed = 0;
    uint64_t PlayoutSeed = 0;
    bool Compact = false;
    int Iterations = 0;
};

struct SeededSearchResult {
    std::vector<kelvo_ai::MCTSMoveStatV2> Stats;
    bool UsedCompactPath = false;
};

inline SeededSearchResult RunSeededSearch(const mcts_kelvo_core::GameState& deal, int perspective, const SeededSearch& how,
                                          kelvo_ai::SingingAwareDistribution* collector = nullptr) {
    kelvo::platform::Random singing(how.SingingSeed);
    kelvo::platform::Random playout(how.PlayoutSeed);
    kelvo_ai::SimpleMCTSEngineV2 engine;
    engine.SetCompactPathEnabled(how.Compact);
    engine.SetRandomStreams(kelvo_ai::MCTSRandomStreams{&singing, &playout});
    kelvo_ai::MCTSConfigV2 config;
    config.Iterations = how.Iterations;
    SeededSearchResult result;
    result.Stats = engine.RunSearch(deal, kelvo_ai::MCTSPerspectiveContext::Create(deal, perspective), config, collector);
    result.UsedCompactPath = engine.LastSearchUsedCompactPath();
    return result;
}

}  // namespace kelvo_bot_tests
