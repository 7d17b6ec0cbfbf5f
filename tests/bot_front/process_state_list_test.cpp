// The list of process-wide state as a program that links every library sees it: every context is on it in
// reset order (a registrar the linker dropped would be missing), and one reset puts each of them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_provider.h"
#include "presentation/settings/player_settings.h"
#include "bot/trace/mcts_trace_helper.h"
#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/game_manager_locator.h"
#include "match/match_making_locator.h"
#include "match/message_banner_locator.h"
#include "platform/core/process_state.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/resources/resources.h"
#include "platform/rooms/rooms_client_locator.h"
#include "support/fake_game_manager.h"
#include "support/fake_rooms_client.h"
#include "support/recording_lobby.h"
#include "support/scripted_bot_front.h"
#include "support/temp_folder.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo_bot_front_tests {
namespace {

using kelvo::platform::ProcessState;
using namespace kelvo_game_logic;
using namespace kelvo_game_logic::testing;

// Which further contexts a program carries depends on what its linker pulls in, which differs between
// optimised and debug builds; these must all be there, in this order.
TEST(ProcessStateListTest, NamesEveryContextInResetOrder) {
    // The loop below searches for these names in sequence, so the order written here is itself
    // under test. A further context registered between two of them does no harm, but moving or
    // renaming one of these fails the test.
    const std::vector<std::string> expected{"RandomSeeds",
                                        "Clock", "TaskPool",
                                        "AccountServiceClientLocator", "MainThreadDispatcher", "Preferences",
                                        "Resources", "RoomsClientLocator",
                                        "GameData",
                                        "LocalizationManager", "MessageProvider", "PlayerSettings", "SoundManager",
                                        "GameState",
                                        "MCTSRolloutSimulator", "MCTSTraceHelper",
                                        "BotFrontLocator", "GameManagerLocator", "MatchMakingLocator",
                                        "MessageBannerLocator",
                                        "AppSessionManager", "AzureApiClient", "AzureGameHistorySink", "GameLogExporter",
                                        "KelvoBot"};
    const auto names = ProcessState::RegisteredNames();
    // The search position only moves forward, so one pass proves both presence and order. With
    // RandomSeeds, X, Clock registered, Clock is found past the unlisted X; were TaskPool
    // registered only before Clock, its search would start after Clock and run to the end.
    auto at = names.begin();
    for (const auto& name : expected) {
        at = std::find(at, names.end(), name);
        // This must stop the test instead of merely recording a failure, because the increment
        // below may not step past the end iterator.
        ASSERT_NE(at, names.end()) << name << " missing or out of order in: " << ::testing::PrintToString(names);
        ++at;
    }
}

// The contexts are handed addresses of locals, so the locals are declared first and the reset runs
// while all of them are still alive. The checks do not stop at a failure, so one run shows each
// context that kept its state.
TEST(ProcessStateListTest, OneResetPutsEveryContextBack) {
    kelvo::platform::VirtualClock clock;
    // The runner is built on the clock, so the clock is declared before it and destroyed after it.
    kelvo::platform::VirtualTaskRunner runner(clock);
    // Holding this pointer to the end keeps the store's address from being reused, so the later
    // inequality check really means a different store.
    auto store = std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    auto rooms = kelvo::platform::testing::FakeRoomsClient::InRoomAs(1, true);
    FakeGameManager table;
    RecordingBanner banner;
    RecordingMatchMaking lobby;
    ScriptedBotFront bot;
    GameDataState otherState;
    kelvo_ai::MainThreadDispatcher::Context otherQueue;
    kelvo_ai::KelvoBot::Context otherBot;

    // Every context away from its start: injected objects, switched contexts and changed values.
    kelvo::platform::Clock::SetCurrent(&clock);
    kelvo::platform::TaskPool::SetCurrent(&runner);
    kelvo::platform::Preferences::SetCurrent(store);
    kelvo::platform::Resources::SetRoot("/nowhere");
    kelvo::platform::RoomsClientLocator::SetCurrent(rooms.get());
    // Queued before the switch to the other queue, so the reset has to drop this action as well as
    // switch back; the pending count afterwards covers the first.
    kelvo_ai::MainThreadDispatcher::Enqueue([] {});
    kelvo_ai::MainThreadDispatcher::SetCurrent(&otherQueue);
    // Written before the other state is made current. After the switch, the 3 would land in
    // otherState, and the later check for 0 would pass without any value having been cleared.
    GameData::GamePhase() = 3;
    GameData::SetCurrent(&otherState);
    kelvo_ui::PlayerSettings::Default().ScoreLimit = 999;
    kelvo_ui::LocalizationManager::Initialize();
    kelvo_ui::MessageProvider::CurrentLocale("fr");
    kelvo_ai::MCTSTraceHelper::IsEnabled() = true;
    // The seat goes to the front that is current at the start, before the scripted one replaces
    // it, so the reset has both a changed value and a switched front to undo.
    BotFrontLocator::Current().SetMyLogicalPlayerId(3);
    BotFrontLocator::SetCurrent(&bot);
    // The table outlives the checks, so a null result after the reset shows that the lookup itself
    // is gone.
    GameManagerLocator::SetSceneLookup([&table] { return &table; });
    MatchMakingLocator::SetInstance(&lobby);
    MessageBannerLocator::SetInstance(&banner);
    kelvo_infrastructure::Logging::GameLogExporter::AppendBufferedLine("a line");
    kelvo_ai::KelvoBot::SetVerbose(false);
    kelvo_ai::KelvoBot::SetCurrent(&otherBot);

    ProcessState::ResetAll();

    EXPECT_NE(&kelvo::platform::Clock::Current(), &clock);
    EXPECT_NE(&kelvo::platform::TaskPool::Current(), &runner);
    EXPECT_NE(kelvo::platform::Resources::Root(), "/nowhere");
    EXPECT_EQ(kelvo::platform::RoomsClientLocator::Current(), nullptr);
    EXPECT_NE(&kelvo_ai::MainThreadDispatcher::Current(), &otherQueue);
    EXPECT_EQ(kelvo_ai::MainThreadDispatcher::PendingCount(), 0u);
    EXPECT_NE(&GameData::Current(), &otherState);
    EXPECT_EQ(GameData::GamePhase(), 0);
    EXPECT_FALSE(kelvo_ui::LocalizationManager::IsInitialized());
    EXPECT_EQ(kelvo_ui::MessageProvider::CurrentLocale(), "en");
    EXPECT_FALSE(kelvo_ai::MCTSTraceHelper::IsEnabled());
    EXPECT_EQ(BotFrontLocator::Current().MyLogicalPlayerId(), 0);
    EXPECT_NE(&BotFrontLocator::Current(), &bot);
    EXPECT_EQ(GameManagerLocator::FindFirst(), nullptr);
    EXPECT_EQ(MatchMakingLocator::Instance(), nullptr);
    EXPECT_EQ(MessageBannerLocator::Instance(), nullptr);
    EXPECT_TRUE(kelvo_infrastructure::Logging::GameLogExporter::BufferedLines().empty());
    EXPECT_NE(&kelvo_ai::KelvoBot::Current(), &otherBot);
    EXPECT_TRUE(kelvo_ai::KelvoBot::Verbose());
    // The store was forgotten (the next read opens the file store, here in a temporary folder), and the
    // settings with it.
    kelvo::testing_support::TempFolder config;
    // Set before the first preference read below, which opens the file store and would otherwise
    // use the real configuration folder. Declared after the folder, it also goes out of scope
    // before it.
    kelvo::testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", config.Path().c_str());
    EXPECT_NE(kelvo::platform::Preferences::CurrentShared(), store);
    EXPECT_EQ(kelvo_ui::PlayerSettings::Default().ScoreLimit, kelvo_ui::PlayerSettings::DefaultScoreLimit);
}

}  // namespace
}  // namespace kelvo_bot_front_tests
