// Common ground of the match controller tests: on top of the fresh process-wide state, a started main-thread
// queue, a virtual clock with a virtual thread pool, an in-memory preference store, the scripted bot front,
// and no table, room or banner unless a test installs one. ScriptedMatch replaces the phase steps by
// recorded, scriptable ones and opens the controller's bookkeeping to the tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_model/events/game_event_bus.h"
#include "game_model/events/gameplay_event_envelope.h"
#include "game_model/events/gameplay_events.h"
#include "game_model/game_data.h"
#include "platform/host/main_thread_dispatcher.h"
#include "match/bot_front_locator.h"
#include "match/game_manager_locator.h"
#include "match/match_making_locator.h"
#include "match/gameplay_event_queue.h"
#include "match/message_banner_locator.h"
#include "match/network_kelvo.h"
#include "match/trick_tracking.h"
#include "platform/core/log.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/rooms/rooms_client_locator.h"
#include "support/fake_game_manager.h"
#include "support/fake_rooms_client.h"
#include "support/scripted_bot_front.h"

namespace kelvo_game_logic::testing {

namespace Events = Infrastructure::Events;

class ScriptedMatch : public NetworkKelvo {
public:
    using NetworkKelvo::NetworkKelvo;
    using Action = std::function<void(ScriptedMatch&)>;

    void StartGameFromScenario(const std::string& name) override { Step("StartGameFromScenario " + name); }
    void InitializeNewGame() override { Step("InitializeNewGame"); }
    void StartNewRound() override { Step("StartNewRound"); }
    void EngagementPhase() override { Step("EngagementPhase"); }
    void PlayCardsPhase() override { Step("PlayCardsPhase"); }
    void FinishTurn() override { Step("FinishTurn"); }
    void CountRoundScoresPhase() override { Step("CountRoundScoresPhase"); }
    void MatchEndPhase() override { Step("MatchEndPhase"); }
    void ChooseFire() override { Step("ChooseFire"); }

    // What a step does besides being recorded.
    void On(const std::string& step, Action action) { actions[step] = std::move(action); }

    std::vector<std::string> steps;
    std::map<std::string, Action> actions;

    using NetworkKelvo::BotDecideEngagement;
    using NetworkKelvo::BotDecideFire;
    using NetworkKelvo::EnqueueCardPlayedEvent;
    using NetworkKelvo::EnqueueCardsDealtEvent;
    using NetworkKelvo::EnqueueEngagementDeclaredEvent;
    using NetworkKelvo::EnqueueEngagementResolvedEvent;
    using NetworkKelvo::EnqueueMatchEndedEvent;
    using NetworkKelvo::EnqueueMatchStartedEvent;
    using NetworkKelvo::EnqueuePlayerAssignmentsChangedEvent;
    using NetworkKelvo::EnqueueRoundEndedEvent;
    using NetworkKelvo::EnqueueRoundScoreUpdatedEvent;
    using NetworkKelvo::EnqueueRoundStartedEvent;
    using NetworkKelvo::EnqueueScoreboardSummaryEvent;
    using NetworkKelvo::EnqueueSingDeclaredEvent;
    using NetworkKelvo::EnqueueTrickWonEvent;
    using NetworkKelvo::EnqueueTrumpChosenEvent;
    using NetworkKelvo::RunAfterTablePause;

    using NetworkKelvo::EventQueue;
    using NetworkKelvo::historyExporter;
    using NetworkKelvo::startGameFromScenario;
    using NetworkKelvo::Trick;

private:
    void Step(const std::string& name) {
        steps.push_back(name);
        auto found = actions.find(name);
        if (found != actions.end()) found->second(*this);
    }
};

class MatchTest : public ::testing::Test {
protected:
    // The process-wide state is fresh already (the test listener resets it around each test).
    void SetUp() override {
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo::platform::Clock::SetCurrent(&clock);
        kelvo::platform::TaskPool::SetCurrent(&runner);
        preferences = std::make_shared<kelvo::platform::MemoryPreferenceStore>();
        kelvo::platform::Preferences::SetCurrent(preferences);
        BotFrontLocator::SetCurrent(&bot);
    }

    // One frame of the host: the main-thread queue is drained.
    void RunFrame() { kelvo_ai::MainThreadDispatcher::Instance()->Update(); }

    std::unique_ptr<ScriptedMatch> LocalMatch(IGameManager* table = nullptr,
                                              std::shared_ptr<Events::IGameEventBus> bus = nullptr) {
        return std::make_unique<ScriptedMatch>(true, 1, table, std::move(bus));
    }

    // An online controller whose rooms client is installed first.
    std::unique_ptr<ScriptedMatch> OnlineMatch(kelvo::platform::IRoomsClient* client, IGameManager* table = nullptr,
                                               std::shared_ptr<Events::IGameEventBus> bus = nullptr) {
        kelvo::platform::RoomsClientLocator::SetCurrent(client);
        return std::make_unique<ScriptedMatch>(false, 0, table, std::move(bus));
    }

    int CountLines(const std::string& text) const {
        int count = 0;
        for (const auto& line : log.Messages()) count += line == text ? 1 : 0;
        return count;
    }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::VirtualTaskRunner runner{clock};
    kelvo::platform::LogCapture log;
    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> preferences;
    ScriptedBotFront bot;
};

// Collects the records of one event type published on a bus.
template <class TEvent>
class Recorded {
public:
    explicit Recorded(Events::IGameEventBus& bus)
        : subscription_(bus.Subscribe<TEvent>([this](TEvent e) { events.push_back(std::move(e)); })) {}
    ~Recorded() { subscription_->Dispose(); }
    Recorded(const Recorded&) = delete;
    Recorded& operator=(const Recorded&) = delete;
    std::vector<TEvent> events;

private:
    std::unique_ptr<kelvo::platform::IDisposable> subscription_;
};

}  // namespace kelvo_game_logic::testing
