// Inside a room: property writes, player properties, events and their receivers, the order of what one
// sender sends, the master switch, closing a connection and dropping out, and the callback plumbing. A
// master and three other clients share one service in one process on one thread.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/log.h"

#include "rooms_test_support.h"

namespace kelvo::platform::testing {
namespace {

class RoomsTableTest : public RoomsTest {
protected:
    void SetUp() override {
        RoomsTest::SetUp();
        RoomOptions options;
        options.CustomRoomProperties = {{"GameData", RoomValue("")}, {"EmptySeats", RoomValue(4)}};
        host = InRoom("acct-1", "Ana", "Alpha", options);
        b = InRoom("acct-2", "Ben", "Alpha");
        c = InRoom("acct-3", "Cy", "Alpha");
        d = InRoom("acct-4", "Dan", "Alpha");
        ServiceAll();
    }
    void ServiceAll() { ServiceAndForget({&host, &b, &c, &d}); }

    TestPlayer host, b, c, d;
};

TEST_P(RoomsTableTest, EveryKeyOfAWriteReachesEveryMemberTheWriterIncluded) {
    ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties({{"GameData", RoomValue("Phase:2")}, {"EmptySeats", RoomValue(4)}}));
    // The writer reads its own write at once; nobody hears of it before being serviced.
    EXPECT_EQ(host->CurrentRoom()->CustomProperties().at("GameData"), RoomValue("Phase:2"));
    EXPECT_EQ(b->CurrentRoom()->CustomProperties().at("GameData"), RoomValue(""));
    EXPECT_TRUE(b.Take().empty());

    for (TestPlayer* player : {&host, &b, &c, &d}) {
        EXPECT_EQ(player->ServiceAndTake(), (Lines{"RoomProps {EmptySeats=4, GameData=Phase:2}"}));
        EXPECT_EQ((*player)->CurrentRoom()->CustomProperties().at("GameData"), RoomValue("Phase:2"));
    }
    // A none value removes the key everywhere.
    ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties({{"EmptySeats", RoomValue()}}));
    ServiceAll();
    EXPECT_EQ(c->CurrentRoom()->CustomProperties().count("EmptySeats"), 0u);
}

TEST_P(RoomsTableTest, OnlyTheMasterSetsRoomPropertiesOrFlagsOrClosesConnections) {
    IJoinedRoom* room = b->CurrentRoom();
    EXPECT_FALSE(room->SetCustomProperties({{"GameData", RoomValue("forged")}}));
    EXPECT_FALSE(room->SetIsOpen(false));
    EXPECT_FALSE(room->SetIsVisible(false));
    EXPECT_FALSE(b->CloseConnection(3));
    EXPECT_FALSE(b->CloseConnection(1));
    // The master may close neither itself nor someone outside the room.
    EXPECT_FALSE(host->CloseConnection(1));
    EXPECT_FALSE(host->CloseConnection(9));

    EXPECT_EQ(room->CustomProperties().at("GameData"), RoomValue(""));
    for (TestPlayer* player : {&host, &b, &c, &d}) EXPECT_EQ(player->ServiceAndTake(), Lines{});
    EXPECT_EQ(d->CurrentRoom()->PlayerCount(), 4);
}

TEST_P(RoomsTableTest, TheAccountIdPropertyAlwaysCarriesTheSignedInAccount) {
    ASSERT_TRUE(b->SetLocalPlayerProperties({{"PlayFabId", RoomValue("acct-1")}, {"Color", RoomValue("red")}}));
    b->SetNickName("Benji");
    EXPECT_EQ(b->LocalPlayerProperties().at("PlayFabId"), RoomValue("acct-2"));
    EXPECT_EQ(c.ServiceAndTake(),
              (Lines{"PlayerProps 2 Ben {Color=red, PlayFabId=acct-2}", "PlayerProps 2 Benji {}"}));
    EXPECT_EQ(b.ServiceAndTake(),
              (Lines{"PlayerProps 2 Ben {Color=red, PlayFabId=acct-2}", "PlayerProps 2 Benji {}"}));
    // Removing it does not remove it either, and a newcomer finds it on every member.
    ASSERT_TRUE(b->SetLocalPlayerProperties({{"PlayFabId", RoomValue()}}));
    ASSERT_TRUE(d->LeaveRoom());
    TestPlayer late = InRoom("acct-5", "Eve", "Alpha");
    const RoomPlayer* seen = late->CurrentRoom()->GetPlayer(2);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->NickName, "Benji");
    EXPECT_EQ(TableText(seen->CustomProperties), "{Color=red, PlayFabId=acct-2}");
    EXPECT_EQ(TableText(late->CurrentRoom()->GetPlayer(5)->CustomProperties), "{PlayFabId=acct-5}");
}

TEST_P(RoomsTableTest, EventsReachTheirReceivers) {
    const RoomValue payload(RoomTable{{"cards", RoomValue(RoomArray{RoomValue("7O"), RoomValue(3)})},
                                      {"raw", RoomValue(RoomBytes{1, 2, 255})},
                                      {"ok", RoomValue(true)}});
    struct Case {
        const char* name;
        RaiseEventOptions options;
        std::vector<bool> heard;  // host, b, c, d
    };
    const std::vector<Case> cases = {
        {"Others", RaiseEventOptions::To(ReceiverGroup::Others), {true, false, true, true}},
        {"All", RaiseEventOptions::To(ReceiverGroup::All), {true, true, true, true}},
        {"MasterClient", RaiseEventOptions::To(ReceiverGroup::MasterClient), {true, false, false, false}},
        {"ListIncludingTheSender", RaiseEventOptions::ToActors({2, 4, 9}), {false, true, false, true}},
    };
    for (const Case& cs : cases) {
        std::vector<RoomEvent> received(4);
        std::vector<std::unique_ptr<IDisposable>> subscriptions;
        TestPlayer* players[] = {&host, &b, &c, &d};
        for (int i = 0; i < 4; ++i) {
            subscriptions.push_back((*players[i])->SubscribeEvents([&received, i](const RoomEvent& e) { received[i] = e; }));
        }
        ASSERT_TRUE(b->RaiseEvent(3, payload, cs.options, true)) << cs.name;
        for (int i = 0; i < 4; ++i) {
            const Lines heard = players[i]->ServiceAndTake();
            EXPECT_EQ(heard.size(), cs.heard[i] ? 1u : 0u) << cs.name << " player " << i;
            if (!cs.heard[i]) continue;
            EXPECT_EQ(received[i].Code, 3);
            EXPECT_EQ(received[i].Sender, 2);
            EXPECT_EQ(received[i].Payload, payload);
        }
        for (auto& subscription : subscriptions) subscription->Dispose();
    }
}

TEST_P(RoomsTableTest, WhatOneSenderSendsArrivesInTheOrderItWasSent) {
    // The three others send moves to the master and change their own properties; the master answers each
    // with a state write and an event to the others. Everyone is serviced once per round, as per frame.
    for (int round = 1; round <= 3; ++round) {
        for (TestPlayer* player : {&b, &c, &d}) {
            const int actor = (*player)->LocalPlayer()->ActorNumber;
            ASSERT_TRUE((*player)->RaiseEvent(3, RoomValue(Format("card {0}.{1}", actor, round)),
                                              RaiseEventOptions::To(ReceiverGroup::MasterClient), true));
            ASSERT_TRUE((*player)->SetLocalPlayerProperties({{"Round", RoomValue(round)}}));
            ASSERT_TRUE((*player)->RaiseEvent(9, RoomValue(round), RaiseEventOptions::To(ReceiverGroup::MasterClient), true));
            // Over the network the senders' connections run side by side; one after the other here, so
            // that the order across senders is known too.
            Settle();
        }
        const Lines atHost = host.ServiceAndTake();
        Lines expected;
        for (int actor = 2; actor <= 4; ++actor) {
            expected.push_back(Format("Event 3 from {0}: card {0}.{1}", actor, round));
            expected.push_back(Format("PlayerProps {0} {1} {{Round={2}}}", actor,
                                      host->CurrentRoom()->GetPlayer(actor)->NickName, round));
            expected.push_back(Format("Event 9 from {0}: {1}", actor, round));
        }
        EXPECT_EQ(atHost, expected) << "round " << round;

        ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties({{"GameData", RoomValue(Format("Round:{0}", round))}}));
        ASSERT_TRUE(host->RaiseEvent(19, RoomValue(round), RaiseEventOptions::To(ReceiverGroup::Others), true));
        ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties({{"EmptySeats", RoomValue(round)}}));
        Lines fromHost;
        for (TestPlayer* player : {&b, &c, &d}) {
            Lines heard = player->ServiceAndTake();
            // Each saw the others' property writes of this round before the master's answer.
            ASSERT_EQ(heard.size(), 6u) << "round " << round;
            heard.erase(heard.begin(), heard.begin() + 3);
            if (fromHost.empty()) fromHost = heard;
            EXPECT_EQ(heard, fromHost);
        }
        EXPECT_EQ(fromHost, (Lines{Format("RoomProps {{GameData=Round:{0}}}", round), Format("Event 19 from 1: {0}", round),
                                   Format("RoomProps {{EmptySeats={0}}}", round)}));
        host.ServiceAndTake();
    }
}

TEST_P(RoomsTableTest, TheMasterSwitchComesBeforeTheLeaveAndBeforeTheNewMastersSends) {
    ASSERT_TRUE(host->RaiseEvent(19, RoomValue("last words"), RaiseEventOptions::To(ReceiverGroup::Others), true));
    ASSERT_TRUE(host->LeaveRoom());
    Settle();
    // The service names Ben at once, so his writes go through before his client has delivered it.
    EXPECT_FALSE(b->LocalPlayer()->IsMasterClient);
    ASSERT_TRUE(b->CurrentRoom()->SetCustomProperties({{"GamePaused", RoomValue(true)}}));
    ASSERT_TRUE(b->RaiseEvent(5, RoomValue("paused"), RaiseEventOptions::To(ReceiverGroup::Others), true));

    const Lines expectedAtOthers = {"Event 19 from 1: last words", "Master 2", "Left 1 Ana",
                                    "RoomProps {GamePaused=True}", "Event 5 from 2: paused"};
    EXPECT_EQ(c.ServiceAndTake(), expectedAtOthers);
    EXPECT_EQ(d.ServiceAndTake(), expectedAtOthers);
    EXPECT_EQ(b.ServiceAndTake(), (Lines{"Event 19 from 1: last words", "Master 2", "Left 1 Ana",
                                         "RoomProps {GamePaused=True}"}));
    EXPECT_TRUE(b->LocalPlayer()->IsMasterClient);
    EXPECT_EQ(c->CurrentRoom()->MasterClientId(), 2);
    EXPECT_TRUE(c->CurrentRoom()->GetPlayer(2)->IsMasterClient);
    EXPECT_EQ(host.ServiceAndTake(), (Lines{"LeftRoom", "ConnectedToMaster"}));
    EXPECT_FALSE(host->InRoom());
}

TEST_P(RoomsTableTest, ADroppedMasterHandsOverToTheLowestRemainingActor) {
    ASSERT_TRUE(b->LeaveRoom());
    Settle();
    DropConnection(host, RoomsDisconnectCause::ClientTimeout);
    for (TestPlayer* player : {&c, &d}) EXPECT_EQ(player->ServiceAndTake(), (Lines{"Left 2 Ben", "Master 3", "Left 1 Ana"}));
    EXPECT_TRUE(c->LocalPlayer()->IsMasterClient);
    EXPECT_EQ(host.ServiceAndTake(), (Lines{"Left 2 Ben", "Disconnected ClientTimeout"}));
    EXPECT_FALSE(host->InRoom());
}

TEST_P(RoomsTableTest, ClosingAConnectionDeliversWhatWasQueuedThenDisconnects) {
    ASSERT_TRUE(host->RaiseEvent(21, RoomValue(RoomArray{RoomValue("Ana"), RoomValue("Alpha"), RoomValue(0)}),
                                 RaiseEventOptions::ToActors({3}), true));
    ASSERT_TRUE(host->CloseConnection(3));
    // Cy's client does not know yet, but the service no longer takes anything from it (over the network
    // the client cannot tell, and the server reads nothing more from a closed peer).
    Settle();
    EXPECT_TRUE(c->InRoom());
    EXPECT_EQ(c->RaiseEvent(3, RoomValue("7O"), RaiseEventOptions::To(ReceiverGroup::MasterClient), true), IsNetwork());

    EXPECT_EQ(c.ServiceAndTake(), (Lines{"Event 21 from 1: [Ana, Alpha, 0]", "Disconnected DisconnectByServerLogic"}));
    EXPECT_FALSE(c->InRoom());
    EXPECT_EQ(c->State(), RoomsClientState::Disconnected);
    for (TestPlayer* player : {&host, &b, &d}) EXPECT_EQ(player->ServiceAndTake(), (Lines{"Left 3 Cy"}));
    EXPECT_EQ(b->CurrentRoom()->PlayerCount(), 3);
}

// A target that removes another target, or itself, mid-delivery; and one that throws.
class MeddlingTarget final : public IRoomsCallbacks {
public:
    MeddlingTarget(IRoomsServiceClient& client, IRoomsCallbacks* victim) : client_(client), victim_(victim) {}
    void OnRoomPropertiesUpdate(const RoomTable&) override {
        ++calls;
        client_.RemoveCallbackTarget(victim_);
        throw std::runtime_error("target failed");
    }
    int calls = 0;

private:
    IRoomsServiceClient& client_;
    IRoomsCallbacks* victim_;
};

TEST_P(RoomsTableTest, TargetsAndSubscriptionsCanLeaveMidDeliveryAndAThrowingOneStopsNothing) {
    CallbackRecorder later;
    MeddlingTarget meddler(*b.Rooms, &later);
    b->AddCallbackTarget(&meddler);
    b->AddCallbackTarget(&later);
    int eventsHeard = 0;
    std::unique_ptr<IDisposable> self;
    self = b->SubscribeEvents([&](const RoomEvent&) {
        ++eventsHeard;
        self->Dispose();
        throw std::runtime_error("handler failed");
    });

    LogCapture log;
    ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties({{"GameData", RoomValue("x")}}));
    ASSERT_TRUE(host->RaiseEvent(6, RoomValue("one"), RaiseEventOptions::To(ReceiverGroup::Others), true));
    ASSERT_TRUE(host->RaiseEvent(6, RoomValue("two"), RaiseEventOptions::To(ReceiverGroup::Others), true));
    // The fixture's recorder was registered first and hears everything, despite the failures after it.
    EXPECT_EQ(b.ServiceAndTake(), (Lines{"RoomProps {GameData=x}", "Event 6 from 1: one", "Event 6 from 1: two"}));
    EXPECT_EQ(meddler.calls, 1);
    EXPECT_TRUE(later.Take().empty()) << "removed before its turn came";
    EXPECT_EQ(eventsHeard, 1);
    EXPECT_EQ(log.Count(LogType::Error), 2);
}

KELVO_ROOMS_TRANSPORTS(RoomsTableTest);

}  // namespace
}  // namespace kelvo::platform::testing
