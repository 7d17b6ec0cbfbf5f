// Common ground of the bot front tests: the process-wide state afresh with seeded generators, a virtual clock
// with a virtual task runner, a memory preference store, the real bot front installed with its verbose dumps
// off and a small search budget, and a driver that plays the frames
// of the host (advancing the match, running the bots' tasks, stepping the virtual time) with an optional
// scripted human on seat 1.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot_front/bot_information_set_subscriptions.h"
#include "bot_front/kelvo_bot.h"
#include "bot/model/game_state.h"
#include "bot/uct/mcts_rollout_simulator.h"
#include "bot/trace/mcts_trace_helper.h"
#include "presentation/settings/player_settings.h"
#include "game_model/game_data.h"
#include "platform/host/main_thread_dispatcher.h"
#include "match/bot_front_locator.h"
#include "match/i_bot_front.h"
#include "match/game_manager_locator.h"
#include "match/match_making_locator.h"
#include "match/message_banner_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/core/random.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/rooms/rooms_client_locator.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo_bot_front_tests {

using kelvo_ai::KelvoBot;
using kelvo_game_logic::Card;
using kelvo_game_logic::Deck;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;

// A local table whose bot decisions the tests may start by hand.
class BotTable : public NetworkKelvo {
public:
    using NetworkKelvo::NetworkKelvo;
    using NetworkKelvo::BotDecideEngagement;
    using NetworkKelvo::BotDecideFire;
};

// "1O 3O 7C" -> a deck of those cards in that order.
inline Deck Hand(const std::string& names) {
    Deck deck;
    std::string name;
    for (char c : names + " ") {
        if (c != ' ') {
            name += c;
        } else if (!name.empty()) {
            deck.AddCard(Card::Deserialize(name));
            name.clear();
        }
    }
    return deck;
}

// The real bot front for every call; a test front overrides the decisions it watches or replaces.
class ForwardingFront : public kelvo_game_logic::IBotFront {
public:
    int MyLogicalPlayerId() const override { return bots().MyLogicalPlayerId(); }
    void SetMyLogicalPlayerId(int seat) override { bots().SetMyLogicalPlayerId(seat); }
    void PlayCard(kelvo_game_logic::BotDecision decision) override { bots().PlayCard(std::move(decision)); }
    void DecideEngagement(kelvo_game_logic::BotDecision decision) override { bots().DecideEngagement(std::move(decision)); }
    void DecideFire(kelvo_game_logic::BotDecision decision) override { bots().DecideFire(std::move(decision)); }
    void UpdatePossibleCards(int seat, const Card& card, const std::vector<Card>& trick) override {
        bots().UpdatePossibleCards(seat, card, trick);
    }
    std::string SerializeBotData() override { return bots().SerializeBotData(); }
    void DeserializeBotData(const std::string& text) override { bots().DeserializeBotData(text); }
    void ClearEngagementBuffer() override { bots().ClearEngagementBuffer(); }
    void InitializeBotData(const std::vector<Deck>& hands) override { bots().InitializeBotData(hands); }

protected:
    static kelvo_game_logic::IBotFront& bots() { return KelvoBot::Front(); }
};

class BotFrontTest : public ::testing::Test {
protected:
    static constexpr uint64_t kSeed = 20250611;

    void SetUp() override { ResetProcessState(kSeed); }

    // The match goes while the runner it may have tasks on is still there.
    void TearDown() override {
        feed.Dispose();
        match.reset();
    }

    // Everything process-wide back to its start with the generators seeded, then this fixture's own ground
    // on top: the virtual clock and runner, its preference store, a started main-thread queue, and the real
    // bot front installed (quiet, small budget).
    void ResetProcessState(uint64_t seed) {
        kelvo::platform::ProcessState::ResetAll(seed);
        kelvo::platform::Clock::SetCurrent(&clock);
        kelvo::platform::TaskPool::SetCurrent(&runner);
        kelvo::platform::Preferences::SetCurrent(preferences);
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo_game_logic::BotFrontLocator::SetCurrent(&KelvoBot::Front());
        Quiet();
        KelvoBot::ApplyPerformanceSettings(4, 40);
    }

    static void Quiet() {
        KelvoBot::SetVerbose(false);
        KelvoBot::SetEngagementVerboseLogging(false);
        KelvoBot::SetInfoSetVerboseLogging(false);
    }

    // A local table with the given number of human seats (the others are bots), the table pauses off, and
    // the information-set feed on its bus as the table controller would subscribe it.
    BotTable& StartLocal(int humans) {
        feed.Dispose();
        match = std::make_unique<BotTable>(true, humans, nullptr, nullptr);
        match->SetTrickEndDelayMs(0);
        match->SetRoundEndDelayMs(0);
        feed.Subscribe(match->EventBus().get());
        return *match;
    }

    void RunFrame() { kelvo_ai::MainThreadDispatcher::Instance()->Update(); }

    // One frame of the local session: the match advances unless it waits, then the queue is drained.
    void HostFrame() {
        if (!match->isWaitingForAction()) match->AdvanceGamePhase();
        RunFrame();
    }

    // The scripted human of seat 1: it passes (else takes the first offered bid), names O as the trump, and
    // plays its first legal card. True when it acted.
    bool HumanActs() {
        if (!match->isWaitingForAction() || match->IsBotDecisionInFlight()) return false;
        const auto phase = GameData::GamePhase();
        if (phase == 2 && GameData::EngagedPlayer() == 1 && !GameData::PartFire()) {
            match->ProcessFireSelection('O');
            return true;
        }
        if (GameData::CurrentPlayer() != 1) return false;
        if (phase == 2 && !GameData::EngagedPlayer()) {
            const std::vector<std::string> offered = NetworkKelvo::PossibleEngagementMoves();
            if (offered.empty()) return false;
            const bool canPass = std::find(offered.begin(), offered.end(), "Pass") != offered.end();
            match->ProcessEngagementMove(1, canPass ? "Pass" : offered.front());
            return true;
        }
        if (phase == 3) {
            const Deck legal = NetworkKelvo::PossibleMoves();
            if (legal.Count() == 0) return false;
            match->ProcessPlayerMove(legal[0].CardName(), 1);
            return true;
        }
        return false;
    }

    // Plays host frames, the bots' tasks and the virtual time until done() holds; false when the step budget
    // runs out first. The virtual time moves only when nothing else can run.
    bool RunUntil(const std::function<bool()>& done, bool withHuman, int maxSteps = 200000) {
        for (int step = 0; step < maxSteps; ++step) {
            if (done()) return true;
            if (withHuman && HumanActs()) continue;
            HostFrame();
            if (done()) return true;
            if (runner.RunPending() > 0) continue;
            if (kelvo_ai::MainThreadDispatcher::PendingCount() > 0) continue;
            if (!match->isWaitingForAction()) continue;
            runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(250));
        }
        return done();
    }

    int CountLog(const std::string& substring, std::optional<kelvo::platform::LogType> type = std::nullopt) const {
        int count = 0;
        for (const std::string& line : log.Messages(type)) count += line.find(substring) != std::string::npos ? 1 : 0;
        return count;
    }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::VirtualTaskRunner runner{clock};
    kelvo::platform::LogCapture log;
    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> preferences =
        std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    std::unique_ptr<BotTable> match;
    kelvo_ai::BotInformationSetSubscriptions feed;
};

}  // namespace kelvo_bot_front_tests
