// Kicks and probation: a manual kick gives the seat to a bot at once, a timeout keeps it on probation for the
// player; the kick notice, the closed connection, the banner messages, and the end of a probation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "match/room_fixture.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::RoomArray;

// Four humans sit in the seats that match their actor numbers: Ana 1, Ben 2, Cy 3 and Dan 4, with
// Ana as master in the room Alpha. Seats() prints a player as "1:Ana@1", a plain bot as "3:bot"
// and a seat kept for someone as "2:bot~Ben".
class KicksProbationTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        SeatFourHumans();
    }

    // Searches by seat number, because the list need not be in seat order. The reference points
    // into the shared list, so it must not be used after the list has been replaced or resized.
    const PlayerAssignment& SeatRecord(int seat) const {
        for (const PlayerAssignment& record : GameData::PlayerAssignments()) {
            if (record.LogicalPlayerId == seat) return record;
        }
        throw std::logic_error("no such seat");
    }
};

TEST_F(KicksProbationTest, ManualKickGivesTheSeatToABotAndTellsTheKickedPlayer) {
    EXPECT_TRUE(match->KickPlayer(3, KickReason::ManualKick));

    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:bot 4:Dan@4");
    EXPECT_FALSE(SeatRecord(3).UserId);
    EXPECT_EQ(AnnouncedReasons(), std::vector<std::string>{"PlayerKicked"});
    const auto notices = RaisedWithCode(21);
    ASSERT_EQ(notices.size(), 1u);
    // The notice goes to the kicked actor alone; the rest of the room learns of the kick through
    // the published seating.
    EXPECT_EQ(notices[0]->options.TargetActors, std::vector<int>{3});
    EXPECT_TRUE(notices[0]->reliable);
    // The payload is the host's name, the room's name and the reason as a number: 0 for a manual
    // kick, 1 for a timeout.
    EXPECT_EQ(notices[0]->payload, RoomValue(RoomArray{RoomValue("Ana"), RoomValue("Alpha"), RoomValue(0)}));
    EXPECT_EQ(client->closed, std::vector<int>{3});
    EXPECT_EQ(banner.calls, std::vector<std::string>{"Enqueue Kick_PlayerKicked 5 PlayerName=Cy HostName=Ana"});
    EXPECT_TRUE(log.Contains("[KickPlayer] Manual: replaced actor 3 at seat 3 with bot"));
    EXPECT_TRUE(log.Contains("[KickPlayer] Sent kick notification to actor 3 (reason=ManualKick)"));
}

// The seat is played by a bot, but the player's id and nickname move into the probation fields,
// and the live ones are emptied. Code that looks for the player by UserId therefore no longer
// finds him here.
TEST_F(KicksProbationTest, TimeoutKeepsThePlayersSeatOnProbation) {
    EXPECT_TRUE(match->KickPlayer(2, KickReason::TurnTimeout));

    const PlayerAssignment& seat = SeatRecord(2);
    EXPECT_TRUE(seat.IsBot);
    EXPECT_FALSE(seat.ActorNumber);
    EXPECT_FALSE(seat.UserId);
    EXPECT_FALSE(seat.Nickname);
    EXPECT_TRUE(seat.HasActiveProbation());
    EXPECT_EQ(seat.ProbationUserId, "acct-2");
    EXPECT_EQ(seat.ProbationNickname, "Ben");
    // The virtual clock stands still unless a test moves it, so the full 60 seconds are left.
    EXPECT_EQ(seat.GetProbationSecondsRemaining(), 60);
    // The probation's broadcast and the kick's own: the state is published twice.
    EXPECT_EQ(AnnouncedReasons(), std::vector<std::string>{"ProbationStarted"});
    EXPECT_EQ(SnapshotWrites(), 2);
    EXPECT_EQ(RaisedWithCode(21)[0]->payload, RoomValue(RoomArray{RoomValue("Ana"), RoomValue("Alpha"), RoomValue(1)}));
    EXPECT_EQ(banner.calls, (std::vector<std::string>{"Enqueue Disconnect_GamePausedPlayerLeft 0 PlayerName=Ben",
                                                      "Enqueue Kick_PlayerTimedOut 5 PlayerName=Ben HostName=Ana"}));
    EXPECT_TRUE(log.Contains("[Probation] Started 60s probation for seat 2 (user: acct-2, nick: Ben)"));
    EXPECT_TRUE(log.Contains("[KickPlayer] Timeout: started probation for actor 2 at seat 2"));
}

// Three refusals, each for its own reason: the master kicking herself, an actor without a seat,
// and a caller who is not the master. Each has to return before it touches seats, network or
// banner.
TEST_F(KicksProbationTest, RefusedKicksChangeNothing) {
    const std::string before = Seats();
    EXPECT_FALSE(match->KickPlayer(1, KickReason::ManualKick));
    EXPECT_FALSE(match->KickPlayer(9, KickReason::ManualKick));
    EXPECT_TRUE(log.Contains("[KickPlayer] Cannot kick yourself"));
    EXPECT_TRUE(log.Contains("[KickPlayer] No assignment found for actor 9"));

    auto other = FakeRoomsClient::InRoomAs(2, false);
    auto notMaster = OnlineMatch(other.get());
    // Actor 3 does have a seat, so the missing master role is the one thing that can refuse this
    // kick.
    EXPECT_FALSE(notMaster->KickPlayer(3, KickReason::TurnTimeout));
    EXPECT_TRUE(log.Contains("[KickPlayer] Only master can kick players"));

    EXPECT_EQ(Seats(), before);
    EXPECT_TRUE(client->raised.empty());
    EXPECT_TRUE(other->raised.empty());
    EXPECT_TRUE(client->closed.empty());
    EXPECT_TRUE(banner.calls.empty());
}

TEST_F(KicksProbationTest, NamesFallBackWhereTheyAreMissing) {
    // A seat without a nickname, a master without one, a room without a name.
    GameData::PlayerAssignments()[3].Nickname = std::nullopt;
    client->Room()->players.at(1).NickName.clear();
    client->Room()->name.clear();
    EXPECT_TRUE(match->KickPlayer(4, KickReason::ManualKick));
    EXPECT_EQ(banner.calls, std::vector<std::string>{"Enqueue Kick_PlayerKicked 5 PlayerName=Player HostName=Host"});
    // The banner falls back to "Player" and "Host", but the notice sends the host's name empty as
    // it is and replaces only the missing room name.
    EXPECT_EQ(RaisedWithCode(21)[0]->payload, RoomValue(RoomArray{RoomValue(""), RoomValue("the room"), RoomValue(0)}));
}

// Without a user id and a nickname there is nobody to keep the seat for, so a bot takes it for
// good. The result is -1, the same as for an actor without a seat: it means that no probation
// began, not that nothing changed.
TEST_F(KicksProbationTest, DroppedPlayerWithoutIdentityIsReplacedAtOnce) {
    GameData::PlayerAssignments()[2].UserId = std::string();
    GameData::PlayerAssignments()[2].Nickname = std::nullopt;
    EXPECT_EQ(match->StartProbationForPlayer(3), -1);
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:bot 4:Dan@4");
    EXPECT_FALSE(SeatRecord(3).IsOnProbation);
    EXPECT_EQ(AnnouncedReasons(), std::vector<std::string>{"PlayerReplacedWithBot"});
    EXPECT_TRUE(banner.calls.empty());
    EXPECT_EQ(match->StartProbationForPlayer(9), -1);
    EXPECT_TRUE(log.Contains("[Probation] No assignment found for actor 9"));
}

TEST_F(KicksProbationTest, ExpiryEndsTheProbationWhenTheLobbySaysSo) {
    // The result is the seat number on probation.
    EXPECT_EQ(match->StartProbationForPlayer(4), 4);
    banner.calls.clear();
    match->ExpireProbation(2);
    EXPECT_TRUE(log.Contains("[Probation] No active probation for seat 2"));
    EXPECT_TRUE(banner.calls.empty());

    // The time left is not looked at.
    ASSERT_EQ(SeatRecord(4).GetProbationSecondsRemaining(), 60);
    match->ExpireProbation(4);
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:Cy@3 4:bot");
    EXPECT_FALSE(SeatRecord(4).IsOnProbation);
    EXPECT_EQ(BroadcastReasons(), (std::vector<std::string>{"ProbationStarted", "ProbationExpired"}));
    // Both waiting messages are cleared before the replacement is announced, so they do not
    // outlast the probation.
    EXPECT_EQ(banner.calls,
              (std::vector<std::string>{"Clear Disconnect_WaitingForReconnect", "Clear Disconnect_GamePausedPlayerLeft",
                                        "Enqueue Disconnect_PlayerReplacedWithBot 5 PlayerName=Dan"}));
}

TEST_F(KicksProbationTest, CancelledProbationLeavesABotSeatForTheLobbyToFill) {
    match->StartProbationForPlayer(4);
    const int writes = SnapshotWrites();
    match->CancelProbation(4);
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:Cy@3 4:bot");
    EXPECT_FALSE(SeatRecord(4).IsOnProbation);
    EXPECT_FALSE(SeatRecord(4).Nickname);
    // Cancelling changes the record but writes no snapshot, unlike an expiry, which broadcasts.
    // Whoever cancels has to publish the seating afterwards.
    EXPECT_EQ(SnapshotWrites(), writes);
    EXPECT_TRUE(log.Contains("[Probation] Cancelled for seat 4"));
}

TEST_F(KicksProbationTest, StaleProbationsEndForPlayersNoLongerInTheRoom) {
    match->StartProbationForPlayer(2);
    match->StartProbationForPlayer(4);
    // Ben is still in the room (reconnecting); Dan is gone.
    client->Room()->players.erase(4);
    // Only Dan's probation ends. Ben's record has lost its actor number too, but he is still among
    // the room's players, so his seat stays reserved.
    EXPECT_EQ(match->ClearStaleProbations(), std::vector<int>{4});
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot~Ben 3:Cy@3 4:bot");
    EXPECT_TRUE(log.Contains("[Probation] Cleared stale probations for seats: 4"));
    EXPECT_EQ(BroadcastReasons().back(), "StaleProbationsCleared");

    const size_t broadcasts = BroadcastReasons().size();
    // With nothing stale left, the call must not broadcast again, so it can be repeated freely.
    EXPECT_TRUE(match->ClearStaleProbations().empty());
    EXPECT_EQ(BroadcastReasons().size(), broadcasts);
    // Outside a room there are no players to compare with. That must not be read as everyone
    // having gone, so Ben's probation survives.
    client->LeaveRoom();
    EXPECT_TRUE(match->ClearStaleProbations().empty());
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot~Ben 3:Cy@3 4:bot");
}

}  // namespace
}  // namespace kelvo_game_logic::testing
