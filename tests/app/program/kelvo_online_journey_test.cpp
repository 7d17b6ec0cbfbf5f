// Online play through the app's real scene: two app clients, each with its own scene, process-wide context,
// preference file and services client, against one set of our services on 127.0.0.1 (the accounts over HTTP,
// the rooms over WebSocket, both on port 0), configured as the app's settings file names a server. Each signs
// in through the form, presses Multiplayer and reaches the lobby; the first creates a room from the settings
// panel, the second joins it from its lobby row, the master starts the match on both tables, and the back
// button leaves the room for the lobby and then the lobby for the main menu. Frames are bounded in count and
// in time; the services and the clients run on one virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/auth/auth_runtime.h"
#include "app/program/kelvo_scene.h"
#include "app/program/kelvo_services.h"
#include "presentation/settings/app_configuration.h"
#include "presentation/messages/connection_status_manager.h"
#include "app/shell/message_queue_banner.h"
#include "presentation/messages/message_queue_service.h"
#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "online/match_making.h"
#include "online/room_list_item.h"
#include "online/room_settings_controller.h"
#include "platform/core/process_state.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/file_preference_store.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/rooms/network_rooms_client.h"
#include "platform/rooms/rooms_client_locator.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"
#include "server/embedded/embedded_services.h"
#include "support/temp_folder.h"
#include "table/table_match_making_locator.h"

namespace kelvo_app {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo_game_logic::GameData;
using kelvo_game_logic::GameDataState;
using kelvo_ui::MatchMaking;
using kelvo_ui::NavigationState;
using kelvo_ui::RoomListItem;
using kelvo_ui::Auth::AuthRuntime;

// One app: its preference file, its services client (accounts and rooms, from its settings), its scene and
// the process-wide records the scene's hooks switch in while the host runs it.
struct AppClient {
    std::string nickname;
    std::shared_ptr<kelvo::platform::FilePreferenceStore> store;
    GameDataState state;
    kelvo_ai::MainThreadDispatcher::Context dispatcher;
    kelvo_ai::KelvoBot::Context bots;
    kelvo_ui::ConnectionStatusManager::Context bannerContext;
    kelvo_ui::MessageQueueService::Context queueContext;
    std::optional<kelvo_ui::Auth::AuthState> auth;
    std::shared_ptr<kelvo_ui::Auth::IAuthService> authService;
    std::unique_ptr<KelvoServices> services;
    host::Scene* scene = nullptr;
    std::unique_ptr<KelvoScene> app;

    void Activate() {
        kelvo::platform::Preferences::SetCurrent(store);
        GameData::SetCurrent(&state);
        kelvo_ai::KelvoBot::SetCurrent(&bots);
        kelvo_game_logic::BotFrontLocator::SetCurrent(&kelvo_ai::KelvoBot::Front());
        kelvo_ui::ConnectionStatusManager::SetCurrent(&bannerContext);
        kelvo_ui::MessageQueueService::SetCurrent(&queueContext);
        kelvo::platform::RoomsClientLocator::SetCurrent(services ? services->Rooms() : nullptr);
        kelvo_ui::TableMatchMakingLocator::SetInstance(app ? app->Lobby().matchMaking : nullptr);
        AuthRuntime::SetService(authService);
        AuthRuntime::SetState(auth);
    }
    // What the scene changed in the process-wide records is kept for its next turn.
    void Deactivate() {
        auth = AuthRuntime::State();
        authService = AuthRuntime::Service();
        GameData::SetCurrent(nullptr);
        kelvo_ai::KelvoBot::SetCurrent(nullptr);
        kelvo_game_logic::BotFrontLocator::SetCurrent(nullptr);
        kelvo_ui::ConnectionStatusManager::SetCurrent(nullptr);
        kelvo_ui::MessageQueueService::SetCurrent(nullptr);
        kelvo::platform::RoomsClientLocator::SetCurrent(nullptr);
        kelvo_ui::TableMatchMakingLocator::SetInstance(nullptr);
        AuthRuntime::SetService(nullptr);
        AuthRuntime::SetState(std::nullopt);
    }

    MatchMaking& Lobby() const { return *app->Lobby().matchMaking; }
    NavigationState Screen() const { return app->Navigation()->currentState; }
    bool Shows(host::GameObject* object) const { return object && object->ActiveInHierarchy(); }
    bool OnMainMenu() const {
        return Screen() == NavigationState::MainMenu && Shows(app->MainMenuCanvas()) && !Shows(app->SignInCanvas()) &&
               !Shows(app->Lobby().matchMakingCanvas);
    }
    bool OnLobbyPage() const {
        return Screen() == NavigationState::Lobby && Shows(app->Lobby().lobbyCanvas) &&
               !Shows(app->Lobby().roomCanvas) && !Shows(app->MainMenuCanvas());
    }
    bool OnRoomPage() const { return Shows(app->Lobby().roomCanvas) && !Shows(app->Lobby().lobbyCanvas); }
    bool OnTable() const {
        return Screen() == NavigationState::OnlineGame && Shows(app->GameCanvas()) &&
               !Shows(app->Lobby().matchMakingCanvas);
    }
    kelvo::platform::NetworkRoomsClient* Network() const {
        return dynamic_cast<kelvo::platform::NetworkRoomsClient*>(services->Rooms());
    }

    // The lobby's rows in their order.
    std::vector<RoomListItem*> Rows() const {
        std::vector<RoomListItem*> rows;
        for (host::GameObject* child : app->Lobby().roomsList->Children()) {
            if (child->IsPendingDestroy() || !child->ActiveSelf()) continue;
            if (auto* item = child->GetComponent<RoomListItem>()) rows.push_back(item);
        }
        return rows;
    }
    RoomListItem* Row(const std::string& name) const {
        for (RoomListItem* row : Rows()) {
            if (row->RoomName() == name) return row;
        }
        return nullptr;
    }
};

class KelvoOnlineJourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelvo::platform::ProcessState::ResetAll();
        kelvo::platform::Preferences::SetCurrent(std::make_shared<kelvo::platform::MemoryPreferenceStore>());
        kelvo::platform::Clock::SetCurrent(&clock);
        kelvo::platform::TaskPool::SetCurrent(&runner);
        // What kelvo-server runs, on loopback with free ports.
        auto options = kelvo::server::embedded::EmbeddedServices::LocalOptions();
        options.DataFolder = folder.Path() / "server";
        options.Clock = &clock;
        options.RoomsPort = 0;
        options.Accounts.HashCost = kelvo::server::accounts::PasswordCost::Minimum();
        options.Accounts.TitleData["MinimumBuildNumber"] = "1";
        server = kelvo::server::embedded::EmbeddedServices::Start(std::move(options));
        ASSERT_NE(server->RoomsServer(), nullptr);
        kelvo_ui::MessageQueueBanner::Install();
        engine.Application().SetScreenSize(1280, 720);
        engine.AddStage(host::EngineHost::Stage::InputEvents, &roomsServicing);
    }

    void TearDown() override {
        for (auto& client : clients) {
            client->scene->EnterContext();
            client->app->DestroyAll(*client->scene);
            client->app.reset();
            client->scene->LeaveContext();
        }
        engine.RemoveStage(&roomsServicing);
        uiSystem.reset();
        engineOwner.reset();
        for (auto& client : clients) {
            client->Activate();
            client->services.reset();
            client->Deactivate();
        }
        clients.clear();
        server->Stop();
        server.reset();
        kelvo::platform::Preferences::SetCurrent(std::make_shared<kelvo::platform::MemoryPreferenceStore>());
        kelvo::platform::TaskPool::SetCurrent(nullptr);
        kelvo::platform::Clock::SetCurrent(nullptr);
        kelvo::platform::ProcessState::ResetAll();
    }

    // An app started with a fresh profile whose settings name the server's two addresses.
    AppClient& Start(const std::string& name) {
        clients.push_back(std::make_unique<AppClient>());
        AppClient& client = *clients.back();
        client.nickname = name;
        const std::filesystem::path profile = folder.Path() / name;
        folder.Write(std::filesystem::relative(profile / "preferences" / "preferences.json", folder.Path()),
                     R"({"PlayerSettings_Language": "en"})");
        folder.Write(std::filesystem::relative(profile / "preferences" / "settings.json", folder.Path()),
                     "{\"accountServiceAddress\": \"" + server->AccountsAddress() + "\", \"roomsServiceAddress\": \"" +
                         server->RoomsServer()->Address() + "\"}");
        client.store =
            std::make_shared<kelvo::platform::FilePreferenceStore>(profile / "preferences" / "preferences.json");
        const auto configuration = kelvo_ui::AppConfiguration::Load(profile / "preferences" / "settings.json");
        EXPECT_FALSE(configuration.UsesInProcessServices());

        client.scene = &engine.CreateScene(name);
        client.scene->SetDispatcherContext(&client.dispatcher);
        client.scene->AddContextHooks([&client] { client.Activate(); }, [&client] { client.Deactivate(); });
        client.scene->EnterContext();
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo_ai::KelvoBot::SetVerbose(false);
        kelvo_ai::KelvoBot::SetEngagementVerboseLogging(false);
        kelvo_ai::KelvoBot::SetInfoSetVerboseLogging(false);
        client.services = KelvoServices::Connect(configuration, {});
        EXPECT_NE(client.Network(), nullptr) << "the settings name a rooms server";
        kelvo::platform::RoomsClientLocator::SetCurrent(client.services->Rooms());
        KelvoSceneSettings settings;
        settings.accountFront = {configuration.RoomsApplicationId, ""};
        client.app = std::make_unique<KelvoScene>(*client.scene, settings);
        client.scene->LeaveContext();
        return client;
    }

    // One frame of 1/30 s for every app; an app waiting for the account service waits (bounded) for the
    // answer, and whatever went to the rooms server arrives before the next frame.
    void Frame() {
        runner.RunPending();
        runner.Advance(kelvo::platform::TimeSpan::FromSeconds(1.0 / 30));
        engine.Tick(1.0 / 30);
        for (auto& client : clients) {
            client->scene->EnterContext();
            if (client->app->Navigation()->AccountRequestPending()) {
                runner.RunPending();
                kelvo_ai::MainThreadDispatcher::WaitForPending(std::chrono::milliseconds(100));
            }
            client->scene->LeaveContext();
        }
        uint64_t sent = 0;
        for (auto& client : clients) sent += client->Network()->RequestsSent();
        if (sent != settledAfter || ++framesSinceFlush >= 30) {
            settledAfter = sent;
            framesSinceFlush = 0;
            for (int round = 0; round < 2; ++round) {
                for (auto& client : clients) EXPECT_TRUE(client->Network()->Flush(std::chrono::seconds(10)));
            }
        }
    }
    bool FramesUntil(const std::function<bool()>& condition, int maxFrames = 900) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < deadline; ++i) {
            if (condition()) return true;
            Frame();
        }
        return condition();
    }
    // Frames until the app no longer waits for the account service.
    bool Settled(AppClient& client) {
        Frame();
        return FramesUntil([&] { return !client.app->Navigation()->AccountRequestPending(); });
    }

    // Runs an action inside the app's context, as its own frame would.
    void As(AppClient& client, const std::function<void()>& action) {
        client.scene->EnterContext();
        action();
        client.scene->LeaveContext();
    }
    template <class F>
    auto Read(AppClient& client, F&& read) {
        client.scene->EnterContext();
        auto value = read();
        client.scene->LeaveContext();
        return value;
    }
    bool Ready(AppClient& client) {
        return Read(client, [&] { return client.Lobby().IsConnectedAndReady(); });
    }
    bool InRoom(AppClient& client) {
        return Read(client, [&] { return client.Lobby().InRoom(); });
    }

    void Press(AppClient& client, ui::Button* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsActiveAndEnabled() && button->Interactable()) << button->GetGameObject()->Name();
        As(client, [&] { button->onClick.Invoke(); });
        Frame();
    }

    // A new account through the form, signed in at once (the server confirms addresses at once): the main menu.
    void SignUpAndSignIn(AppClient& client, const std::string& email) {
        ASSERT_TRUE(Settled(client));
        ASSERT_TRUE(client.Shows(client.app->SignInCanvas()));
        Press(client, client.app->ModeToggleButton());
        As(client, [&] {
            client.app->SignUpNicknameField()->SetText(client.nickname);
            client.app->EmailField()->SetText(email);
            client.app->PasswordField()->SetText("correct horse 1");
        });
        Press(client, client.app->PrimaryButton());
        ASSERT_TRUE(Settled(client));
        ASSERT_TRUE(client.OnMainMenu()) << client.nickname;
    }

    // Multiplayer: the lobby, with the two persistent rows and the new-table row.
    void EnterLobby(AppClient& client) {
        Press(client, client.app->MultiplayerButton());
        ASSERT_TRUE(FramesUntil([&] { return client.OnLobbyPage() && client.Rows().size() >= 3; })) << client.nickname;
        EXPECT_TRUE(Ready(client));
    }

    kelvo::testing_support::TempFolder folder;
    kelvo::platform::VirtualClock clock;
    kelvo::platform::VirtualTaskRunner runner{clock};
    std::unique_ptr<kelvo::server::embedded::EmbeddedServices> server;
    std::unique_ptr<host::EngineHost> engineOwner = std::make_unique<host::EngineHost>();
    host::EngineHost& engine = *engineOwner;
    std::unique_ptr<ui::UiSystem> uiSystem = std::make_unique<ui::UiSystem>(engine);
    RoomsServicing roomsServicing;
    std::vector<std::unique_ptr<AppClient>> clients;
    uint64_t settledAfter = 0;
    int framesSinceFlush = 0;
};

TEST_F(KelvoOnlineJourneyTest, TwoAppsMeetInARoomPlayAndLeaveByTheBackButton) {
    AppClient& ana = Start("Ana");
    AppClient& ben = Start("Ben");
    SignUpAndSignIn(ana, "ana@example.org");
    SignUpAndSignIn(ben, "ben@example.org");

    // The menu's Settings opens the room settings panel over the menu (the lobby's canvas is hidden there),
    // and closing it brings the menu back.
    kelvo_ui::RoomSettingsController* panel = ana.app->Lobby().settingsPanel;
    Press(ana, ana.app->SettingsButton());
    EXPECT_TRUE(ana.Shows(panel->GetGameObject()));
    EXPECT_FALSE(ana.Shows(ana.app->MainMenuCanvas()));
    Press(ana, panel->closeButton.Get());
    EXPECT_FALSE(ana.Shows(panel->GetGameObject()));
    EXPECT_TRUE(ana.OnMainMenu());

    // Ana's lobby: the persistent rooms first, then the new-table row.
    EnterLobby(ana);
    std::vector<RoomListItem*> rows = ana.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->RoomName(), MatchMaking::PersistentRoomNames[0]);
    EXPECT_EQ(rows[1]->RoomName(), MatchMaking::PersistentRoomNames[1]);
    ASSERT_TRUE(rows[2]->settingsButton) << "the new-table row opens the settings panel";

    // A room from the settings panel: the room page shows, Ana alone with three bots.
    Press(ana, rows[2]->settingsButton.Get());
    ASSERT_TRUE(ana.Shows(panel->GetGameObject()));
    As(ana, [&] { panel->roomNameInput->SetText("Ana's table"); });
    Press(ana, panel->createRoomButton.Get());
    ASSERT_TRUE(FramesUntil([&] { return ana.OnRoomPage(); }));
    EXPECT_FALSE(ana.Shows(panel->GetGameObject()));
    EXPECT_EQ(ana.Screen(), NavigationState::MatchMaking);
    EXPECT_EQ(ana.app->Lobby().roomNameText->GetText().find("Ana's table") != std::string::npos, true)
        << ana.app->Lobby().roomNameText->GetText();
    EXPECT_FALSE(ana.app->Lobby().startButton->Interactable()) << "one human only";

    // Ben's lobby lists it after the new-table row; its row joins, and Ben waits for the seat the master
    // gives him.
    EnterLobby(ben);
    ASSERT_TRUE(FramesUntil([&] { return ben.Row("Ana's table") != nullptr; }));
    EXPECT_EQ(ben.Rows().size(), 4u);
    EXPECT_EQ(ben.Rows()[3]->RoomName(), "Ana's table");
    Press(ben, ben.Row("Ana's table")->mainButton.Get());
    ASSERT_TRUE(FramesUntil(
        [&] { return ben.OnRoomPage() && ben.Lobby().CurrentJoinState() == MatchMaking::JoinState::AssignedToSeat; }));
    EXPECT_EQ(ben.Screen(), NavigationState::MatchMaking);
    ASSERT_TRUE(FramesUntil([&] { return ana.app->Lobby().startButton->Interactable(); }))
        << "a second human holds a seat";
    EXPECT_FALSE(ben.app->Lobby().startButton->Interactable() &&
                 ben.Shows(ben.app->Lobby().startButton->GetGameObject()))
        << "only the master starts";

    // The master's start: the match on both tables.
    Press(ana, ana.app->Lobby().startButton);
    ASSERT_TRUE(FramesUntil([&] { return ana.OnTable() && ben.OnTable(); }));
    const int benSeat = Read(ben, [] { return kelvo_ai::KelvoBot::Front().MyLogicalPlayerId(); });
    EXPECT_EQ(benSeat, 2);

    // Ben's back button leaves the room, still connected: his lobby shows; Ana's match waits for him.
    Press(ben, ben.app->BackButton());
    ASSERT_TRUE(FramesUntil([&] { return ben.OnLobbyPage() && !InRoom(ben); }));
    EXPECT_TRUE(FramesUntil([&] { return Ready(ben); })) << "still connected, back in the lobby";
    EXPECT_FALSE(ben.Shows(ben.app->GameCanvas()));
    EXPECT_TRUE(FramesUntil([&] {
        return Read(ana, [&] { return ana.Lobby().networkKelvo() && ana.Lobby().networkKelvo()->IsGamePaused(); });
    })) << "a player who left mid-match pauses it";

    // Again: back to the main menu, disconnected.
    Press(ben, ben.app->BackButton());
    ASSERT_TRUE(FramesUntil([&] { return ben.OnMainMenu(); }));
    EXPECT_TRUE(FramesUntil([&] { return !Read(ben, [&] { return ben.Lobby().IsConnected(); }); }));
}

}  // namespace
}  // namespace kelvo_app
