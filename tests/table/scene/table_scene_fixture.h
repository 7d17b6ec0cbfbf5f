// Common ground of the table scene's tests: the process-wide state afresh with seeded generators, a
// virtual clock and task runner, a memory preference store, the real bot front (quiet), and an engine
// host at 1280 x 720 with the toolkit's stages whose main scene holds the whole table screen. Taps go in
// at screen points through the event system; frames are stepped by hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_system.h"
#include "table/scene/table_scene.h"
#include "../table_fixture.h"

namespace kelvo_ui::testing {

class TableSceneTest : public ::testing::Test {
protected:
    static constexpr uint64_t kSeed = 20260101;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    void SetUp() override {
        kelvo::platform::ProcessState::ResetAll(kSeed);
        kelvo::platform::Clock::SetCurrent(&clock);
        kelvo::platform::TaskPool::SetCurrent(&runner);
        kelvo::platform::Preferences::SetCurrent(preferences);
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo_game_logic::BotFrontLocator::SetCurrent(&kelvo_ai::KelvoBot::Front());
        kelvo_ai::KelvoBot::SetVerbose(false);
        kelvo_ai::KelvoBot::SetEngagementVerboseLogging(false);
        kelvo_ai::KelvoBot::SetInfoSetVerboseLogging(false);
        host = std::make_unique<kelvo::platform::host::EngineHost>();
        ui = std::make_unique<kelvo::platform::ui::UiSystem>(*host);
        host->Application().SetScreenSize(kWidth, kHeight);
        scene = std::make_unique<TableScene::TableSceneBuilder>(host->MainScene());
        table = scene->Table();
        table->navigationController = &navigation;
    }

    void TearDown() override {
        scene.reset();
        ui.reset();
        host.reset();
    }

    void Frame() { host->Tick(1.0 / 30); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Tap(kelvo::platform::host::Vector2 point) {
        kelvo::platform::ui::EventSystem::For(host->MainScene()).InjectTap(point);
        Frame();
    }
    void TapObject(const kelvo::platform::host::GameObject& object) { Tap(TableScene::TableSceneBuilder::ScreenCentre(object)); }

    int CountContaining(const std::string& text) const {
        int count = 0;
        for (const auto& line : log.Messages()) count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::VirtualTaskRunner runner{clock};
    kelvo::platform::LogCapture log;
    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> preferences =
        std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    std::unique_ptr<kelvo::platform::host::EngineHost> host;
    std::unique_ptr<kelvo::platform::ui::UiSystem> ui;
    std::unique_ptr<TableScene::TableSceneBuilder> scene;
    GameManager* table = nullptr;
    FakeNavigation navigation;
};

}  // namespace kelvo_ui::testing
