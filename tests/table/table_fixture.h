// Common ground of the table tests: the process-wide state afresh with seeded generators, a virtual clock
// and task runner, a memory preference store, a started main-thread queue, the real bot front (quiet), and
// an engine host whose main scene holds the table controller. Frames are stepped by hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "support/virtual_time_process.h"
#include "table/game_manager.h"
#include "table/i_table_match_making.h"
#include "table/i_table_navigation.h"

namespace kelvo_ui::testing {

using kelvo_ai::KelvoBot;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;

// The lobby as the table sees it, with its answers set by the test and its calls recorded.
class FakeTableMatchMaking : public ITableMatchMaking {
public:
    void SetKickedState(const std::string&, const std::string&, kelvo_game_logic::KickReason) override {}
    void ShowCanvasForLateJoiner() override {}
    NetworkKelvo* networkKelvo() override { return match; }
    GameManager* gameManager() override { return table; }
    void SetGameManager(GameManager* gameManager) override { table = gameManager; }
    void StartClient() override { calls.push_back("StartClient"); }
    void ServiceClient() override { calls.push_back("ServiceClient"); }
    void QuitGameAndLeaveRoom() override { calls.push_back("QuitGameAndLeaveRoom"); }
    void DisconnectIntentionally() override { calls.push_back("DisconnectIntentionally"); }
    void LeaveRoom() override { calls.push_back("LeaveRoom"); }
    bool InRoom() const override { return inRoom; }
    bool IsConnected() const override { return connected; }
    int GetTurnTimerSeconds() const override { return turnTimerSeconds; }
    void StartProbationTimer(int seat) override { calls.push_back("StartProbationTimer " + std::to_string(seat)); }

    NetworkKelvo* match = nullptr;
    int turnTimerSeconds = 60;
    GameManager* table = nullptr;
    bool inRoom = false;
    bool connected = false;
    std::vector<std::string> calls;
};

class FakeNavigation : public ITableNavigation {
public:
    void OnGameStarted(GameMode mode) override { calls.push_back("OnGameStarted " + ToString(mode)); }
    void EndLocalGameAndReturnToMenu() override { calls.push_back("EndLocalGameAndReturnToMenu"); }
    std::vector<std::string> calls;
};

class TableTest : public ::testing::Test {
protected:
    static constexpr uint64_t kSeed = 20260101;

    void SetUp() override {
        kelvo::testing_support::StartOnVirtualTime(kSeed, clock, runner, preferences);
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo_game_logic::BotFrontLocator::SetCurrent(&KelvoBot::Front());
        KelvoBot::SetVerbose(false);
        KelvoBot::SetEngagementVerboseLogging(false);
        KelvoBot::SetInfoSetVerboseLogging(false);
        host = std::make_unique<kelvo::platform::host::EngineHost>();
        table = host->MainScene().CreateObject("GameManager")->AddComponent<GameManager>();
    }

    // The scene (and with it the session and its match) goes while the runner it may have tasks on is there.
    void TearDown() override { host.reset(); }

    void Frame() { host->Tick(1.0 / 30); }

    int CountLines(const std::string& text) const {
        int count = 0;
        for (const auto& line : log.Messages()) count += line == text ? 1 : 0;
        return count;
    }
    int CountContaining(const std::string& text) const {
        int count = 0;
        for (const auto& line : log.Messages()) count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // The position of the first line equal to the text, or -1.
    int IndexOf(const std::string& text) const {
        const auto lines = log.Messages();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == text) return static_cast<int>(i);
        }
        return -1;
    }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::VirtualTaskRunner runner{clock};
    kelvo::platform::LogCapture log;
    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> preferences =
        std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    std::unique_ptr<kelvo::platform::host::EngineHost> host;
    GameManager* table = nullptr;
};

}  // namespace kelvo_ui::testing
