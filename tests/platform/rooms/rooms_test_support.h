// Shared by the rooms tests: a callback target that writes every callback and room event as one short
// line, and a fixture parameterised by transport with one service and helpers that sign clients in and
// service them all.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/rooms/in_process_rooms_client.h"
#include "platform/rooms/network_rooms_client.h"
#include "platform/rooms/rooms_service.h"
#include "platform/rooms/test_rooms_auth_verifier.h"
#include "server/rooms/rooms_server.h"

namespace kelvo::platform::testing {

namespace server = ::kelvo::server;

inline std::string TableText(const RoomTable& table) { return RoomValue(table).ToString(); }

class CallbackRecorder final : public IRoomsCallbacks {
public:
    void OnConnected() override { Add("Connected"); }
    void OnConnectedToMaster() override { Add("ConnectedToMaster"); }
    void OnDisconnected(RoomsDisconnectCause cause) override { Add("Disconnected " + ToString(cause)); }
    void OnCustomAuthenticationFailed(const std::string& message) override { Add("AuthFailed " + message); }
    void OnJoinedLobby() override { Add("JoinedLobby"); }
    void OnLeftLobby() override { Add("LeftLobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override {
        std::string line = "RoomList";
        for (const RoomInfo& room : rooms) {
            line += Format(" {0}{1}({2}/{3}{4}){5}", room.Name, room.RemovedFromList ? "-removed" : "",
                           room.PlayerCount, room.MaxPlayers, room.IsOpen ? "" : " closed",
                           TableText(room.CustomProperties));
        }
        Add(line);
    }
    void OnCreatedRoom() override { Add("Created"); }
    void OnCreateRoomFailed(int code, const std::string& message) override {
        Add(Format("CreateFailed {0} {1}", code, message));
    }
    void OnJoinedRoom() override { Add("Joined"); }
    void OnJoinRoomFailed(int code, const std::string& message) override {
        Add(Format("JoinFailed {0} {1}", code, message));
    }
    void OnLeftRoom() override { Add("LeftRoom"); }
    void OnPlayerEnteredRoom(const RoomPlayer& player) override {
        Add(Format("Entered {0} {1} {2}", player.ActorNumber, player.NickName, player.UserId));
    }
    void OnPlayerLeftRoom(const RoomPlayer& player) override {
        Add(Format("Left {0} {1}", player.ActorNumber, player.NickName));
    }
    void OnMasterClientSwitched(const RoomPlayer& newMaster) override { Add(Format("Master {0}", newMaster.ActorNumber)); }
    void OnRoomPropertiesUpdate(const RoomTable& changed) override { Add("RoomProps " + TableText(changed)); }
    void OnPlayerPropertiesUpdate(const RoomPlayer& player, const RoomTable& changed) override {
        Add(Format("PlayerProps {0} {1} {2}", player.ActorNumber, player.NickName, TableText(changed)));
    }
    void OnEvent(const RoomEvent& roomEvent) {
        Add(Format("Event {0} from {1}: {2}", static_cast<int>(roomEvent.Code), roomEvent.Sender,
                   roomEvent.Payload.ToString()));
    }

    // The lines since the last call.
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }

private:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    std::vector<std::string> lines_;
};

// One simulated player: its client and what its callbacks reported. Servicing first lets the transport
// settle, so that what the others sent before has reached this client, as it has at once in-process.
struct TestPlayer {
    std::shared_ptr<IRoomsServiceClient> Rooms;
    std::unique_ptr<CallbackRecorder> Heard;
    std::unique_ptr<IDisposable> Events;
    std::function<void()> Settle;

    IRoomsServiceClient* operator->() const { return Rooms.get(); }
    std::vector<std::string> Take() { return Heard->Take(); }
    std::vector<std::string> ServiceAndTake() {
        if (Settle) Settle();
        Rooms->Service();
        return Take();
    }
};

inline constexpr const char* kApplicationId = "kelvo-test-app";

enum class RoomsTransport { InProcess, Network };

inline void PrintTo(RoomsTransport transport, std::ostream* out) {
    *out << (transport == RoomsTransport::InProcess ? "InProcess" : "Network");
}

inline std::string TransportName(const ::testing::TestParamInfo<RoomsTransport>& info) {
    return info.param == RoomsTransport::InProcess ? "InProcess" : "Network";
}

// The same tests over both transports: the in-process client on the fixture's service, or the network
// client against a rooms server on 127.0.0.1 port 0 that serves that same service. Every limit reads the
// fixture's clock; the server checks them only when a test calls CheckTimers.
class RoomsTest : public ::testing::TestWithParam<RoomsTransport> {
protected:
    // A derived fixture may change limits_ and serviceVerifier_ in its constructor.
    void SetUp() override {
        if (std::getenv("KELVO_ROOMS_ECHO")) Log::SetEcho(true);
        service_ = std::make_shared<RoomsService>(RoomsServiceSettings{kApplicationId, "PlayFabId", limits_},
                                                  serviceVerifier_ ? serviceVerifier_ : verifier_);
        if (IsNetwork()) server_ = std::make_unique<server::rooms::RoomsServer>(ServerOptions(), service_);
    }
    void TearDown() override { server_.reset(); }

    bool IsNetwork() const { return GetParam() == RoomsTransport::Network; }

    server::rooms::RoomsServerOptions ServerOptions() {
        server::rooms::RoomsServerOptions options;
        options.Clock = &clock_;
        options.TickInterval = TimeSpan::FromSeconds(3600);
        return options;
    }

    std::shared_ptr<IRoomsServiceClient> NewClient() {
        std::shared_ptr<IRoomsServiceClient> client;
        if (IsNetwork()) {
            NetworkRoomsClientSettings settings;
            settings.ServerAddress = server_->Address();
            settings.Clock = &clock_;
            settings.Limits = service_->Settings().Limits;
            auto network = std::make_shared<NetworkRoomsClient>(settings);
            networkClients_.push_back(network);
            client = network;
        } else {
            client = std::make_shared<InProcessRoomsClient>(service_);
        }
        return client;
    }

    // Over the network: twice round every live client, so that every request sent so far has been handled
    // and everything it caused has arrived. In-process everything is there at once.
    void Settle() {
        for (int round = 0; round < 2; ++round) {
            for (const auto& weak : networkClients_) {
                if (const auto client = weak.lock()) {
                    EXPECT_TRUE(client->Flush(std::chrono::seconds(10))) << "the server did not answer in time";
                }
            }
        }
    }

    // The player's connection is lost with the cause; the others' room sees it go before this returns.
    void DropConnection(TestPlayer& player, RoomsDisconnectCause cause) {
        if (auto* local = dynamic_cast<InProcessRoomsClient*>(player.Rooms.get())) {
            local->SimulateConnectionLoss(cause);
            return;
        }
        const std::size_t before = service_->ConnectedCount();
        dynamic_cast<NetworkRoomsClient&>(*player.Rooms).SimulateConnectionLoss(cause);
        EXPECT_TRUE(WaitUntil([&] { return service_->ConnectedCount() < before; })) << "the server kept the peer";
    }

    // A bounded wait on another thread's progress: it yields, it never sleeps.
    template <class Condition>
    static bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    // A client not yet connected; its account may sign in with the token "token-" + accountId.
    TestPlayer NewPlayer(const std::string& accountId, const std::string& nickName) {
        verifier_->Allow(accountId, "token-" + accountId);
        TestPlayer player{NewClient(), std::make_unique<CallbackRecorder>(), {}, [this] { Settle(); }};
        player->AddCallbackTarget(player.Heard.get());
        CallbackRecorder* heard = player.Heard.get();
        player.Events = player->SubscribeEvents([heard](const RoomEvent& roomEvent) { heard->OnEvent(roomEvent); });
        player->SetNickName(nickName);
        player->SetAuthValues(RoomsAuthValues::Custom(accountId, "token-" + accountId));
        return player;
    }

    // Signed in and on the master server, with the callbacks of getting there already taken.
    TestPlayer SignedIn(const std::string& accountId, const std::string& nickName) {
        TestPlayer player = NewPlayer(accountId, nickName);
        EXPECT_TRUE(player->Connect(kApplicationId));
        player.ServiceAndTake();
        EXPECT_TRUE(player->IsConnectedAndReady()) << accountId;
        return player;
    }

    // Signed in and in the named room (created when missing), callbacks taken.
    TestPlayer InRoom(const std::string& accountId, const std::string& nickName, const std::string& room,
                      const RoomOptions& options = {}) {
        TestPlayer player = SignedIn(accountId, nickName);
        EXPECT_TRUE(player->JoinOrCreateRoom(room, options));
        player.ServiceAndTake();
        EXPECT_TRUE(player->InRoom()) << accountId;
        return player;
    }

    // Services each player once, in the order given, and drops what they heard.
    static void ServiceAndForget(std::vector<TestPlayer*> players) {
        for (TestPlayer* player : players) player->ServiceAndTake();
    }

    VirtualClock clock_;
    RoomsLimits limits_;
    std::shared_ptr<TestRoomsAuthVerifier> verifier_ = std::make_shared<TestRoomsAuthVerifier>();
    std::shared_ptr<IRoomsAuthVerifier> serviceVerifier_;
    std::shared_ptr<RoomsService> service_;
    std::unique_ptr<server::rooms::RoomsServer> server_;
    std::vector<std::weak_ptr<NetworkRoomsClient>> networkClients_;
};

#define KELVO_ROOMS_TRANSPORTS(Suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Transports, Suite,                                                                   \
                             ::testing::Values(RoomsTransport::InProcess, RoomsTransport::Network), TransportName)

using Lines = std::vector<std::string>;

}  // namespace kelvo::platform::testing
