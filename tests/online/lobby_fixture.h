// Common ground of the lobby tests: simulated app clients in one process, each with its own process-wide
// context (match state, main-thread queue, bot front, banner, message queue, account state, the installed
// lobby and rooms client), its own scene in one engine host (a table controller with its game canvas, the
// banner and the lobby built by LobbySceneBuilder) and its own rooms client: on the in-process rooms
// service, or a network client of a rooms server on 127.0.0.1 port 0. Frames are stepped by hand (100 ms
// of engine and virtual time each); over the network each frame first waits until what was sent so far
// has arrived. Every loop is bounded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/auth/auth_runtime.h"
#include "presentation/settings/player_settings.h"
#include "presentation/messages/connection_status_manager.h"
#include "app/shell/message_queue_banner.h"
#include "presentation/messages/message_queue_service.h"
#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "online/lobby_scene_builder.h"
#include "online/match_making.h"
#include "online/room_list_item.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/rooms/in_process_rooms_client.h"
#include "platform/rooms/network_rooms_client.h"
#include "platform/rooms/rooms_client_locator.h"
#include "platform/rooms/rooms_service.h"
#include "platform/rooms/test_rooms_auth_verifier.h"
#include "platform/ui/text.h"
#include "server/rooms/rooms_server.h"
#include "support/virtual_time_process.h"
#include "table/game_manager.h"
#include "table/scene/table_scene.h"
#include "table/table_match_making_locator.h"

namespace kelvo_ui::testing {

namespace host = kelvo::platform::host;
using kelvo::platform::RoomValue;
using kelvo::platform::TimeSpan;
using kelvo_game_logic::GameData;
using kelvo_game_logic::GameDataState;

// The navigation as the lobby tells it what happens.
class RecordingNavigation final : public ILobbyNavigation {
public:
    void OnEnteredLobby() override { calls.push_back("OnEnteredLobby"); }
    void OnEnteredRoom() override { calls.push_back("OnEnteredRoom"); }
    void OnOnlineGameStarted() override { calls.push_back("OnOnlineGameStarted"); }
    void ReturnToMainMenu() override { calls.push_back("ReturnToMainMenu"); }
    int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    std::vector<std::string> calls;
};

// One app client: its contexts, scene, rooms client and lobby.
struct LobbyClient {
    std::string accountId;
    std::string nickname;
    GameDataState state;
    kelvo_ai::MainThreadDispatcher::Context dispatcher;
    kelvo_ai::KelvoBot::Context bots;
    ConnectionStatusManager::Context bannerContext;
    MessageQueueService::Context queueContext;
    std::optional<Auth::AuthState> auth;
    std::unique_ptr<kelvo::platform::IRoomsServiceClient> rooms;
    RecordingNavigation navigation;
    host::Scene* scene = nullptr;
    GameManager* table = nullptr;
    host::GameObject* gameCanvas = nullptr;
    ConnectionStatusManager* banner = nullptr;
    kelvo::platform::ui::Text* bannerText = nullptr;
    LobbyScene lobbyScene;
    MatchMaking* lobby = nullptr;
    // The app's table screen, when the client has it in place of a bare table controller.
    std::unique_ptr<TableScene::TableSceneBuilder> tableScene;

    // This client's process-wide state becomes the current one (the scene's hooks do the same while the
    // host ticks it).
    void Activate() {
        GameData::SetCurrent(&state);
        kelvo_ai::MainThreadDispatcher::SetCurrent(&dispatcher);
        kelvo_ai::KelvoBot::SetCurrent(&bots);
        kelvo_game_logic::BotFrontLocator::SetCurrent(&kelvo_ai::KelvoBot::Front());
        kelvo::platform::RoomsClientLocator::SetCurrent(rooms.get());
        ConnectionStatusManager::SetCurrent(&bannerContext);
        MessageQueueService::SetCurrent(&queueContext);
        TableMatchMakingLocator::SetInstance(lobby);
        Auth::AuthRuntime::SetState(auth);
    }
    static void Deactivate() {
        GameData::SetCurrent(nullptr);
        kelvo_ai::MainThreadDispatcher::SetCurrent(nullptr);
        kelvo_ai::KelvoBot::SetCurrent(nullptr);
        kelvo_game_logic::BotFrontLocator::SetCurrent(nullptr);
        kelvo::platform::RoomsClientLocator::SetCurrent(nullptr);
        ConnectionStatusManager::SetCurrent(nullptr);
        MessageQueueService::SetCurrent(nullptr);
        TableMatchMakingLocator::SetInstance(nullptr);
        Auth::AuthRuntime::SetState(std::nullopt);
    }

    bool BannerShows(const std::string& text) const {
        return banner && banner->IsVisible() && bannerText && bannerText->GetText() == text;
    }
    std::string BannerText() const { return banner && banner->IsVisible() && bannerText ? bannerText->GetText() : ""; }
    bool Showing(host::GameObject* object) const { return object && object->ActiveInHierarchy(); }
    bool OnLobbyPage() const { return Showing(lobbyScene.lobbyCanvas) && !Showing(lobbyScene.roomCanvas); }
    bool OnRoomPage() const { return Showing(lobbyScene.roomCanvas) && !Showing(lobbyScene.lobbyCanvas); }
    bool OnTable() const { return Showing(gameCanvas) && !Showing(lobbyScene.matchMakingCanvas); }
    int LocalSeat() const { return kelvo_ai::KelvoBot::Front().MyLogicalPlayerId(); }

    // The lobby's rows in order, by their shown name.
    std::vector<RoomListItem*> LobbyRows() const {
        std::vector<RoomListItem*> rows;
        if (!lobbyScene.roomsList) return rows;
        for (host::GameObject* child : lobbyScene.roomsList->Children()) {
            if (child->IsPendingDestroy()) continue;
            if (auto* item = child->GetComponent<RoomListItem>()) rows.push_back(item);
        }
        return rows;
    }
};

// Runs the rooms clients of the scenes before the rest of the frame, inside each scene's context.
class ServiceRoomsStage final : public host::IFrameStage {
public:
    std::function<void(host::Scene&)> run;
    void Run(host::Scene& scene) override {
        if (run) run(scene);
    }
};

class LobbyTest : public ::testing::Test {
protected:
    static constexpr const char* kApplicationId = "kelvo-test-app";
    static constexpr uint64_t kSeed = 20261227;

    void SetUp() override {
        kelvo::testing_support::StartOnVirtualTime(kSeed, clock, runner, preferences);
        MessageQueueBanner::Install();
        host = std::make_unique<host::EngineHost>();
        stage.run = [this](host::Scene& scene) {
            for (auto& client : clients) {
                if (client->scene != &scene) continue;
                Settle();
                client->rooms->Service();
            }
        };
        host->AddStage(host::EngineHost::Stage::InputEvents, &stage);
    }

    void TearDown() override {
        if (HasFailure() && getenv("KELVO_DUMP_LOG")) {
            const auto lines = log.Messages();
            for (const std::string& line : lines) std::cerr << line << "\n";
        }
        if (host) host->RemoveStage(&stage);
        for (auto& client : clients) {
            if (!client->scene) continue;
            client->scene->EnterContext();
            // The lobby goes before the table, as the app's quit clean-up lets it.
            if (client->lobby) client->scene->Destroy(client->lobby->GetGameObject());
            client->scene->ProcessDestroys();
            client->scene->DestroyAll();
            client->scene->LeaveContext();
        }
        host.reset();
        LobbyClient::Deactivate();
        // The reset joins the process-wide HTTP clients' threads, whose late answers go to a client's
        // queue: the clients must outlive it.
        kelvo::platform::ProcessState::ResetAll(kSeed);
        clients.clear();
        server.reset();
        kelvo::platform::TaskPool::SetCurrent(nullptr);
        kelvo::platform::Clock::SetCurrent(nullptr);
        kelvo::platform::ProcessState::ResetAll(kSeed);
    }

    // Serve the rooms over WebSocket from now on (before the first client).
    void UseServer() {
        kelvo::server::rooms::RoomsServerOptions options;
        options.Clock = &clock;
        options.TickInterval = TimeSpan::FromSeconds(3600);
        server = std::make_unique<kelvo::server::rooms::RoomsServer>(options, service);
    }

    // A signed-in app client with its scene and lobby; the lobby starts with the scene's first frame.
    LobbyClient& AddClient(const std::string& accountId, const std::string& nickname, bool withPanel = true,
                           bool withTableScreen = false) {
        verifier->Allow(accountId, "token-" + accountId);
        clients.push_back(std::make_unique<LobbyClient>());
        LobbyClient& client = *clients.back();
        client.accountId = accountId;
        client.nickname = nickname;
        client.auth = Auth::AuthState{accountId, nickname, std::nullopt, "token-" + accountId, true};
        if (server) {
            kelvo::platform::NetworkRoomsClientSettings settings;
            settings.ServerAddress = server->Address();
            settings.Clock = &clock;
            client.rooms = std::make_unique<kelvo::platform::NetworkRoomsClient>(settings);
        } else {
            client.rooms = std::make_unique<kelvo::platform::InProcessRoomsClient>(service);
        }
        client.scene = &host->CreateScene(accountId);
        client.scene->SetDispatcherContext(&client.dispatcher);
        client.scene->AddContextHooks([&client] { client.Activate(); }, [] { LobbyClient::Deactivate(); });
        client.Activate();
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo_ai::KelvoBot::SetVerbose(false);
        kelvo_ai::KelvoBot::SetEngagementVerboseLogging(false);
        kelvo_ai::KelvoBot::SetInfoSetVerboseLogging(false);

        host::Scene& scene = *client.scene;
        host::GameObject* bannerCanvas = scene.CreateObject("StatusCanvas");
        client.bannerText = scene.CreateObject("StatusText", bannerCanvas)->AddComponent<kelvo::platform::ui::Text>();
        client.banner = scene.CreateObject("ConnectionStatusManager")->AddComponent<ConnectionStatusManager>();
        client.banner->connectionStatusCanvas = bannerCanvas;
        client.banner->connectionStatusText = client.bannerText;
        bannerCanvas->SetActive(false);
        if (withTableScreen) {
            client.tableScene = std::make_unique<TableScene::TableSceneBuilder>(scene);
            client.table = client.tableScene->Table();
            client.gameCanvas = client.tableScene->Canvas();
        } else {
            client.gameCanvas = scene.CreateObject("GameCanvas");
            client.gameCanvas->SetActive(false);
            client.table = scene.CreateObject("GameManager")->AddComponent<GameManager>();
            client.table->GameCanvas = client.gameCanvas;
        }

        LobbySceneOptions options;
        options.roomsClient = client.rooms.get();
        options.applicationId = kApplicationId;
        options.banner = client.banner;
        options.navigation = &client.navigation;
        options.withSettingsPanel = withPanel;
        options.table = client.table;
        client.lobbyScene = LobbySceneBuilder::Build(scene, options);
        client.lobby = client.lobbyScene.matchMaking;
        TableMatchMakingLocator::SetInstance(client.lobby);
        LobbyClient::Deactivate();
        return client;
    }

    // The online game starts as the main menu's multiplayer button starts it: the table's online session
    // starts the lobby's client.
    void StartOnline(LobbyClient& client) {
        Frame();  // the scene's objects start
        client.Activate();
        client.scene->EnterContext();
        client.table->StartGame(GameMode::Online);
        client.scene->LeaveContext();
        LobbyClient::Deactivate();
    }

    // Runs something in the client's scene context (taps, button presses).
    void As(LobbyClient& client, const std::function<void()>& action) {
        client.scene->EnterContext();
        action();
        client.scene->LeaveContext();
    }

    // Over the network: waits (bounded) until every request sent so far was handled and what it caused
    // has reached every client. Nothing when nothing went out since the last wait.
    void Settle() {
        if (!server) return;
        uint64_t sent = 0;
        for (auto& client : clients) {
            if (auto* network = dynamic_cast<kelvo::platform::NetworkRoomsClient*>(client->rooms.get())) {
                sent += network->RequestsSent();
            }
        }
        if (sent == settledAfter) return;
        settledAfter = sent;
        for (int round = 0; round < 2; ++round) {
            for (auto& client : clients) {
                if (auto* network = dynamic_cast<kelvo::platform::NetworkRoomsClient*>(client->rooms.get())) {
                    EXPECT_TRUE(network->Flush(std::chrono::seconds(10)));
                }
            }
        }
    }

    // One frame of 100 ms for every scene, then the virtual time (bot work, table pauses).
    void Frame() {
        // Every second of virtual time everyone waits for the server once, as real time would let the
        // liveness pings be answered.
        if (++frameCount % 10 == 0) settledAfter = ~uint64_t{0};
        host->Tick(0.1);
        runner.Advance(TimeSpan::FromMilliseconds(100));
    }

    // Frames until the condition holds (checked with no context switched in); false after maxFrames.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 300) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < deadline; ++i) {
            if (condition()) return true;
            Frame();
        }
        return condition();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    // Reads the client's state inside its context.
    template <class F>
    auto Read(LobbyClient& client, F&& read) {
        client.Activate();
        auto value = read();
        LobbyClient::Deactivate();
        return value;
    }

    int CountLines(const std::string& text) const {
        const auto lines = log.Messages();
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }
    int CountContaining(const std::string& text) const {
        const auto lines = log.Messages();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    bool InLobby(LobbyClient& client) { return client.rooms->InLobby() && client.OnLobbyPage(); }

    // Every given client signed in and on its lobby page.
    void SignIn(const std::vector<LobbyClient*>& players) {
        for (LobbyClient* player : players) StartOnline(*player);
        ASSERT_TRUE(RunUntil(
            [&] { return std::all_of(players.begin(), players.end(), [&](LobbyClient* p) { return InLobby(*p); }); }));
    }

    std::vector<std::string> RowNames(LobbyClient& client) {
        std::vector<std::string> names;
        const auto rows = client.LobbyRows();
        for (size_t i = 0; i < rows.size(); ++i) names.push_back(i == 2 ? std::string("+") : rows[i]->RoomName());
        return names;
    }

    // The seats in the client's match state as "1:Ana 2:bot~Ben 3:bot(L)+Cy 4:-": a bot seat, locked "(L)",
    // "~" a probation, "+" a pending claim, "-" a seat missing from the state.
    std::string Seats(LobbyClient& player) {
        return Read(player, [] {
            std::string text;
            const auto& seats = GameData::PlayerAssignments();
            for (int seat = 1; seat <= 4; ++seat) {
                const auto it = std::find_if(seats.begin(), seats.end(),
                                             [seat](const auto& s) { return s.LogicalPlayerId == seat; });
                if (!text.empty()) text += " ";
                text += std::to_string(seat) + ":";
                if (it == seats.end()) {
                    text += "-";
                    continue;
                }
                if (it->ActorNumber) {
                    text += it->Nickname.value_or("?");
                } else {
                    text += it->BotStatus == kelvo_game_logic::BotStatus::Locked ? "bot(L)" : "bot";
                }
                if (it->HasActiveProbation()) text += "~" + it->ProbationNickname.value_or("?");
                if (it->HasPending()) text += "+" + it->PendingNickname.value_or("?");
            }
            return text;
        });
    }

    // A player (by actor number and nickname) waits for the seat in the master's match state.
    void WaitForSeat(LobbyClient& master, int seat, int actor, const std::string& nickname) {
        As(master, [&] {
            for (auto& assignment : GameData::PlayerAssignments()) {
                if (assignment.LogicalPlayerId != seat) continue;
                assignment.PendingActorNumber = actor;
                assignment.PendingNickname = nickname;
            }
        });
    }

    // The texts the clients' message queues took with this key, in order ("text: Cy joined the game)").
    std::vector<std::string> EnqueuedTexts(const std::string& key) const {
        std::vector<std::string> texts;
        for (const std::string& line : log.Messages()) {
            if (line.rfind("[MessageQueue] Enqueued: " + key, 0) == 0) texts.push_back(line.substr(line.find("text: ")));
        }
        return texts;
    }

    // A player at a client that is not the master, through its table's session: a contract of 80 when
    // nobody bought yet, else a pass; the trump O; the first legal card. One move per state it has seen
    // for a frame already.
    void Decide(LobbyClient& player) {
        using kelvo_game_logic::NetworkKelvo;
        As(player, [&] {
            IGameSession* session = player.table->CurrentSession();
            const int seat = player.LocalSeat();
            const int64_t sequence = GameData::StateSequence();
            int64_t& seen = lastSeen[&player];
            const bool settled = seen == sequence;
            seen = sequence;
            if (!session || !settled || seat < 1 || lastActed[&player] == sequence) return;
            if (GameData::GamePhase() == 2 && GameData::EngagedPlayer() == seat && !GameData::PartFire()) {
                lastActed[&player] = sequence;
                session->ProcessFireSelection('O');
            } else if (GameData::GamePhase() == 2 && !GameData::EngagedPlayer() && GameData::CurrentPlayer() == seat) {
                const auto offered = NetworkKelvo::PossibleEngagementMoves();
                if (offered.empty()) return;
                const bool pass = std::find(offered.begin(), offered.end(), "Pass") != offered.end();
                const bool buy = std::find(offered.begin(), offered.end(), "Buy 80") != offered.end();
                lastActed[&player] = sequence;
                session->ProcessEngagementMove(seat, NetworkKelvo::GetHighestBid()[0] == 0 && buy ? "Buy 80"
                                                     : pass                                       ? "Pass"
                                                                                                  : offered.front());
            } else if (GameData::GamePhase() == 3 && GameData::CurrentPlayer() == seat) {
                const auto legal = NetworkKelvo::PossibleMoves();
                if (legal.Count() == 0) return;
                lastActed[&player] = sequence;
                session->ProcessPlayerMove(legal[0].CardName(), seat);
            }
        });
    }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::VirtualTaskRunner runner{clock};
    kelvo::platform::LogCapture log;
    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> preferences =
        std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    std::shared_ptr<kelvo::platform::TestRoomsAuthVerifier> verifier =
        std::make_shared<kelvo::platform::TestRoomsAuthVerifier>();
    std::shared_ptr<kelvo::platform::RoomsService> service = std::make_shared<kelvo::platform::RoomsService>(
        kelvo::platform::RoomsServiceSettings{kApplicationId, "PlayFabId", {}}, verifier);
    std::unique_ptr<kelvo::server::rooms::RoomsServer> server;
    std::unique_ptr<host::EngineHost> host;
    ServiceRoomsStage stage;
    std::deque<std::unique_ptr<LobbyClient>> clients;
    uint64_t settledAfter = 0;
    uint64_t frameCount = 0;
    // What Decide saw and answered last, by client.
    std::map<LobbyClient*, int64_t> lastSeen, lastActed;
};

}  // namespace kelvo_ui::testing
