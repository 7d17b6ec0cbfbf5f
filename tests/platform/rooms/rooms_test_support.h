// Shared by the rooms tests: a callback target that writes every callback and room event as one short
// line, and a fixture with one in-process service and helpers that sign clients in and service them all.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/format.h"
#include "platform/rooms/in_process_rooms_client.h"
#include "platform/rooms/rooms_service.h"
#include "platform/rooms/test_rooms_auth_verifier.h"

namespace kelvo::platform::testing {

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

// One simulated player: its client and what its callbacks reported.
struct TestPlayer {
    std::unique_ptr<InProcessRoomsClient> Rooms;
    std::unique_ptr<CallbackRecorder> Heard;
    std::unique_ptr<IDisposable> Events;

    InProcessRoomsClient* operator->() const { return Rooms.get(); }
    std::vector<std::string> Take() { return Heard->Take(); }
    std::vector<std::string> ServiceAndTake() {
        Rooms->Service();
        return Take();
    }
};

inline constexpr const char* kApplicationId = "kelvo-test-app";

class RoomsTest : public ::testing::Test {
protected:

    // A client not yet connected; its account may sign in with the token "token-" + accountId.
    TestPlayer NewPlayer(const std::string& accountId, const std::string& nickName) {
        verifier_->Allow(accountId, "token-" + accountId);
        TestPlayer player{std::make_unique<InProcessRoomsClient>(service_), std::make_unique<CallbackRecorder>(), {}};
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
        player->Service();
        EXPECT_TRUE(player->IsConnectedAndReady()) << accountId;
        player.Take();
        return player;
    }

    // Signed in and in the named room (created when missing), callbacks taken.
    TestPlayer InRoom(const std::string& accountId, const std::string& nickName, const std::string& room,
                      const RoomOptions& options = {}) {
        TestPlayer player = SignedIn(accountId, nickName);
        EXPECT_TRUE(player->JoinOrCreateRoom(room, options));
        player->Service();
        EXPECT_TRUE(player->InRoom()) << accountId;
        player.Take();
        return player;
    }

    // Services each player once, in the order given, and drops what they heard.
    static void ServiceAndForget(std::vector<TestPlayer*> players) {
        for (TestPlayer* player : players) player->ServiceAndTake();
    }

    std::shared_ptr<TestRoomsAuthVerifier> verifier_ = std::make_shared<TestRoomsAuthVerifier>();
    std::shared_ptr<RoomsService> service_ =
        std::make_shared<RoomsService>(RoomsServiceSettings{kApplicationId, "PlayFabId", {}}, verifier_);
};

using Lines = std::vector<std::string>;

}  // namespace kelvo::platform::testing
