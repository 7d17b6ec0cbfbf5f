// What one bot front context holds (private to the bot front's own files). Workers keep the state alive
// through a shared pointer; the queued answers hold only a weak one, so an answer that arrives after a reset
// does nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "bot/infoset/bot_information_set.h"
#include "bot_front/kelvo_bot.h"
#include "bot/search/ismcts_engagement_config.h"
#include "bot/search/ismcts_engagement_engine.h"
#include "bot/search/simple_ismcts_config.h"
#include "bot/search/simple_ismcts_engine.h"
#include "match/bot_decision.h"
#include "platform/core/random.h"

namespace kelvo_ai {

struct KelvoBot::Context::State {
    State();

    InformationSet::BotInformationSet infoSetManager;
    std::shared_ptr<ISMCTSEngagementConfig> engagementConfig;
    std::unique_ptr<ISMCTSEngagementEngine> engagementEngine;
    std::shared_ptr<MCTS2_Standalone::SimpleMCTS::SimpleISMCTSConfig> playConfig;
    std::unique_ptr<MCTS2_Standalone::SimpleMCTS::SimpleISMCTSEngine> playEngine;
    // Made at class initialisation; nothing reads it.
    kelvo::platform::Random rng;
    std::atomic<int> myLogicalPlayerId{0};
    const int botPlayWaitingTime = 1000;
    // EngagementBuffer.chosenTrumps, by 0-based seat.
    std::array<std::optional<char>, 4> chosenTrumps;

    // Main thread only: a decision has started and its answer has not run yet; its ticket, and a count of the
    // decisions started.
    bool decisionInFlight = false;
    std::optional<kelvo_game_logic::BotDecision> current;
    uint64_t generation = 0;
    // Held by a worker while it searches and schedules its answer, and by whatever must not overlap a search
    // (a reset, a change of the search budget).
    std::mutex workerMutex;
    // Set by a reset: workers not yet started do nothing, answers not yet run are dropped.
    std::atomic<bool> cancelled{false};
};

// The current context's state (main thread).
inline KelvoBot::Context::State& CurrentBotState() { return *KelvoBot::Current().SharedState(); }

}  // namespace kelvo_ai
