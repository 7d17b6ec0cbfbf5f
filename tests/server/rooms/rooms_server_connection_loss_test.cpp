// A player whose network goes away, on the rooms server of our in-process services with real accounts and
// their rooms tokens: the network client's connection-loss hook cuts the socket without a close; the other
// members see the player leave (after a master switch when it was the master), and the same client signs
// in again and rejoins its room as a new member, more than once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/rooms/network_rooms_client.h"
#include "tests/platform/rooms/rooms_test_support.h"
#include "tests/server/accounts/account_service_fixture.h"

namespace kelvo::server::rooms {
namespace {

using accounts::testing::AccountServiceFixture;
using platform::RoomValue;
using platform::testing::CallbackRecorder;
using Lines = std::vector<std::string>;

class RoomsServerConnectionLossTest : public AccountServiceFixture {
protected:
    struct Member {
        std::string name;
        std::string accountId;
        std::unique_ptr<platform::NetworkRoomsClient> client;
        CallbackRecorder heard;
        std::unique_ptr<platform::IDisposable> events;
    };

    void SetUp() override {
        Start([](embedded::EmbeddedServicesOptions& options) { options.RoomsPort = 0; });
    }

    // Registered, confirmed and holding its rooms token, not yet connected.
    Member& SignUp(const std::string& name) {
        const std::string ticket = Register(name + "@example.org", name + "'s secret", name);
        Confirm(name + "@example.org", ticket);
        auto token = Post("GetPhotonAuthenticationToken",
                          {{"PhotonApplicationId", Service().Settings().RoomsApplicationId}}, ticket);
        EXPECT_EQ(token.Status, 200) << token.Raw;
        auto member = std::make_unique<Member>();
        member->name = name;
        member->accountId = Service().AccountForTicket(ticket).value_or("");
        platform::NetworkRoomsClientSettings settings;
        settings.ServerAddress = services->RoomsServer()->Address();
        settings.Clock = &clock;
        member->client = std::make_unique<platform::NetworkRoomsClient>(settings);
        member->client->AddCallbackTarget(&member->heard);
        CallbackRecorder* heard = &member->heard;
        member->events = member->client->SubscribeEvents(
            [heard](const platform::RoomEvent& roomEvent) { heard->OnEvent(roomEvent); });
        member->client->SetNickName(name);
        member->client->SetAuthValues(platform::RoomsAuthValues::Custom(
            member->accountId,
            token.Status == 200 ? token.Body["PhotonCustomAuthenticationToken"].get<std::string>() : ""));
        members.push_back(std::move(member));
        return *members.back();
    }

    // Services the client until the condition holds, for at most 10 s.
    template <class Condition>
    static bool ServiceUntil(Member& member, Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            member.client->Service();
            std::this_thread::yield();
        }
        return true;
    }

    // Signed in and in the room "Alpha" (made by the first to come), with the callbacks of getting there taken.
    void ConnectAndJoin(Member& member) {
        ASSERT_TRUE(member.client->Connect(Service().Settings().RoomsApplicationId));
        ASSERT_TRUE(ServiceUntil(member, [&] { return member.client->IsConnectedAndReady(); })) << member.name;
        ASSERT_TRUE(member.client->JoinOrCreateRoom("Alpha", platform::RoomOptions{}));
        ASSERT_TRUE(ServiceUntil(member, [&] { return member.client->InRoom(); })) << member.name;
        Settle();
        for (auto& each : members) {
            each->client->Service();
            each->heard.Take();
        }
    }

    // Everything sent so far has been handled, and what it caused has arrived, at every live client.
    void Settle() {
        for (int round = 0; round < 2; ++round) {
            for (auto& member : members) EXPECT_TRUE(member->client->Flush(std::chrono::seconds(10))) << member->name;
        }
    }

    Lines ServiceAndTake(Member& member) {
        Settle();
        member.client->Service();
        return member.heard.Take();
    }

    std::vector<std::unique_ptr<Member>> members;
};

TEST_F(RoomsServerConnectionLossTest, OthersSeeADroppedPlayerLeaveAndItSignsInAgainAndRejoins) {
    Member& ana = SignUp("Ana");
    Member& ben = SignUp("Ben");
    Member& cy = SignUp("Cyd");
    for (Member* member : {&ana, &ben, &cy}) ConnectAndJoin(*member);
    ASSERT_TRUE(ana.client->LocalPlayer()->IsMasterClient);

    // Each round cuts the current master, whose seat the lowest remaining actor takes over.
    struct Round {
        Member* dropped;
        int droppedActor;
        int newMaster;
        int rejoinedActor;
    };
    const Round rounds[] = {{&ana, 1, 2, 4}, {&ben, 2, 3, 5}};
    for (const Round& round : rounds) {
        Member& dropped = *round.dropped;
        SCOPED_TRACE(dropped.name);
        ASSERT_EQ(dropped.client->LocalPlayer()->ActorNumber, round.droppedActor);
        ASSERT_TRUE(dropped.client->LocalPlayer()->IsMasterClient);
        const std::size_t connected = services->Rooms()->ConnectedCount();

        dropped.client->SimulateConnectionLoss(platform::RoomsDisconnectCause::ClientTimeout);
        // Nothing said goodbye: the server finds out from the socket alone.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (services->Rooms()->ConnectedCount() >= connected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_LT(services->Rooms()->ConnectedCount(), connected) << "the server kept the peer";
        dropped.client->Service();
        EXPECT_EQ(dropped.heard.Take(), Lines{"Disconnected ClientTimeout"});
        EXPECT_FALSE(dropped.client->InRoom());
        EXPECT_EQ(dropped.client->State(), platform::RoomsClientState::Disconnected);

        const std::string left = "Left " + std::to_string(round.droppedActor) + " " + dropped.name;
        const std::string master = "Master " + std::to_string(round.newMaster);
        for (auto& other : members) {
            if (other.get() == &dropped) continue;
            EXPECT_EQ(ServiceAndTake(*other), (Lines{master, left})) << other->name;
            EXPECT_EQ(other->client->CurrentRoom()->MasterClientId(), round.newMaster) << other->name;
            EXPECT_EQ(other->client->CurrentRoom()->PlayerCount(), 2) << other->name;
        }

        // The same client signs in again with its token and rejoins as a new member.
        ASSERT_TRUE(dropped.client->Connect(Service().Settings().RoomsApplicationId));
        ASSERT_TRUE(ServiceUntil(dropped, [&] { return dropped.client->IsConnectedAndReady(); }));
        ASSERT_TRUE(dropped.client->JoinRoom("Alpha"));
        ASSERT_TRUE(ServiceUntil(dropped, [&] { return dropped.client->InRoom(); }));
        EXPECT_EQ(dropped.client->LocalPlayer()->ActorNumber, round.rejoinedActor);
        EXPECT_FALSE(dropped.client->LocalPlayer()->IsMasterClient);
        EXPECT_EQ(dropped.client->CurrentRoom()->MasterClientId(), round.newMaster);
        EXPECT_EQ(dropped.client->CurrentRoom()->PlayerCount(), 3);
        dropped.heard.Take();
        const std::string entered =
            "Entered " + std::to_string(round.rejoinedActor) + " " + dropped.name + " " + dropped.accountId;
        ASSERT_TRUE(dropped.client->RaiseEvent(7, RoomValue("back"),
                                               platform::RaiseEventOptions::To(platform::ReceiverGroup::Others), true));
        for (auto& other : members) {
            if (other.get() == &dropped) continue;
            EXPECT_EQ(ServiceAndTake(*other),
                      (Lines{entered, "Event 7 from " + std::to_string(round.rejoinedActor) + ": back"}))
                << other->name;
        }
    }
}

}  // namespace
}  // namespace kelvo::server::rooms
