// Creating and joining rooms: failures with their codes, join-or-create, actor numbers and capacity.
#include <gtest/gtest.h>

#include "platform/rooms/rooms_error_codes.h"
#include "rooms_test_support.h"

namespace kelvo::platform::testing {
namespace {

// The creator enters the lobby before its first attempt, so each refused create has to put it back
// there, not merely on the master server. The room list line at the end checks that the lobby
// subscription itself survived four refusals.
TEST_P(RoomsTest, FailedCreationsLeaveTheClientInTheLobby) {
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    TestPlayer creator = SignedIn("acct-2", "Ben");
    ASSERT_TRUE(creator->JoinLobby());
    // Drops the callbacks of joining the lobby; the loop compares whole lists of lines and would
    // trip over leftovers.
    creator.ServiceAndTake();

    struct Case {
        std::string name;
        int maxPlayers;
        std::string expected;
    };
    // One fault per case: 'Alpha' is taken but its size is valid, while 5 and 0 lie just outside
    // the range of 1 to 4.
    const std::vector<Case> cases = {
        {"Alpha", 4, "CreateFailed 32766 A room named 'Alpha' already exists."},
        {"", 4, "CreateFailed 32762 A room needs a name."},
        {"Wide", 5, "CreateFailed 32762 Rooms hold 1 to 4 players, not 5."},
        {"Empty", 0, "CreateFailed 32762 Rooms hold 1 to 4 players, not 0."},
    };
    for (const Case& c : cases) {
        RoomOptions options;
        options.MaxPlayers = c.maxPlayers;
        ASSERT_TRUE(creator->CreateRoom(c.name, options)) << c.name;
        // True from CreateRoom means only that the request went out. The refusal arrives as a
        // callback on servicing, and until then the client is not ready for another operation.
        EXPECT_FALSE(creator->IsConnectedAndReady()) << "a create is under way";
        EXPECT_EQ(creator.ServiceAndTake(), Lines{c.expected});
        EXPECT_TRUE(creator->InLobby()) << c.name;
    }
    EXPECT_EQ(service_->RoomCount(), 1u);
    // Still listening to the lobby.
    TestPlayer other = InRoom("acct-3", "Cy", "Beta");
    EXPECT_EQ(creator.ServiceAndTake(), (Lines{"RoomList Beta(1/4){}"}));
}

TEST_P(RoomsTest, ClosedHiddenFullAndMissingRoomsCannotBeJoined) {
    RoomOptions closed;
    closed.IsOpen = false;
    RoomOptions hidden;
    hidden.IsVisible = false;
    RoomOptions single;
    // The host takes the only seat, so the room is full from the start.
    single.MaxPlayers = 1;
    TestPlayer a = InRoom("acct-1", "Ana", "Closed", closed);
    TestPlayer b = InRoom("acct-2", "Ben", "Hidden", hidden);
    TestPlayer c = InRoom("acct-3", "Cy", "Single", single);
    TestPlayer joiner = SignedIn("acct-4", "Dan");

    struct Case {
        std::string room;
        bool exists;
        std::string expected;
    };
    // A hidden room is refused with the same code and wording as a missing one, even though the
    // joiner names it exactly.
    const std::vector<Case> cases = {
        {"Closed", true, "JoinFailed 32764 Room 'Closed' is closed."},
        {"Hidden", true, "JoinFailed 32763 Room 'Hidden' does not exist."},
        {"Single", true, "JoinFailed 32765 Room 'Single' is full."},
        {"Nowhere", false, "JoinFailed 32763 Room 'Nowhere' does not exist."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(joiner->JoinRoom(c.room));
        EXPECT_EQ(joiner.ServiceAndTake(), Lines{c.expected});
        // This client never joined the lobby, so a failure returns it to the master server.
        EXPECT_EQ(joiner->State(), RoomsClientState::ConnectedToMaster) << c.room;
        // Join-or-create of 'Nowhere' would succeed, taking the joiner into a fourth room and
        // breaking the count below.
        if (!c.exists) continue;
        // Join-or-create of a room that exists but takes nobody fails alike, and creates nothing.
        ASSERT_TRUE(joiner->JoinOrCreateRoom(c.room, {}));
        EXPECT_EQ(joiner.ServiceAndTake(), Lines{c.expected});
    }
    EXPECT_EQ(service_->RoomCount(), 3u);
    EXPECT_EQ(a.ServiceAndTake(), Lines{});
}

TEST_P(RoomsTest, JoinOrCreateAppliesItsPropertiesOnlyWhenItCreates) {
    RoomOptions first;
    first.CustomRoomProperties = {{"TurnTimerSeconds", RoomValue(60)}};
    RoomOptions second;
    // One clashing key and one new key: overwriting would show 15 and merging would show Extra, so
    // the single entry of 60 rules out both.
    second.CustomRoomProperties = {{"TurnTimerSeconds", RoomValue(15)}, {"Extra", RoomValue(true)}};
    TestPlayer a = SignedIn("acct-1", "Ana");
    TestPlayer b = SignedIn("acct-2", "Ben");

    ASSERT_TRUE(a->JoinOrCreateRoom("Dravok", first));
    EXPECT_EQ(a.ServiceAndTake(), (Lines{"Created", "Joined"}));
    ASSERT_TRUE(b->JoinOrCreateRoom("Dravok", second));
    EXPECT_EQ(b.ServiceAndTake(), (Lines{"Joined"}));
    EXPECT_EQ(TableText(b->CurrentRoom()->CustomProperties()), "{TurnTimerSeconds=60}");
}

TEST_P(RoomsTest, ActorNumbersStartAtOneAndAreNeverReused) {
    TestPlayer a = InRoom("acct-1", "Ana", "Alpha");
    TestPlayer b = InRoom("acct-2", "Ben", "Alpha");
    TestPlayer c = InRoom("acct-3", "Cy", "Alpha");
    TestPlayer d = InRoom("acct-4", "Dan", "Alpha");
    EXPECT_EQ(a->LocalPlayer()->ActorNumber, 1);
    EXPECT_TRUE(a->LocalPlayer()->IsMasterClient);
    EXPECT_EQ(d->LocalPlayer()->ActorNumber, 4);
    EXPECT_FALSE(d->LocalPlayer()->IsMasterClient);
    // Every member's nickname and account id are visible to the others.
    const RoomPlayer* first = d->CurrentRoom()->GetPlayer(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->NickName, "Ana");
    EXPECT_EQ(first->UserId, "acct-1");
    EXPECT_TRUE(first->IsMasterClient);
    // Ana has not been serviced since her own join, so all three arrivals are still queued, in
    // join order.
    EXPECT_EQ(a.ServiceAndTake(), (Lines{"Entered 2 Ben acct-2", "Entered 3 Cy acct-3", "Entered 4 Dan acct-4"}));

    TestPlayer late = SignedIn("acct-5", "Eve");
    ASSERT_TRUE(late->JoinRoom("Alpha"));
    EXPECT_EQ(late.ServiceAndTake(), (Lines{"JoinFailed 32765 Room 'Alpha' is full."}));

    ASSERT_TRUE(c->LeaveRoom());
    Settle();  // the leave before the join, which over the network come on two connections
    ASSERT_TRUE(late->JoinRoom("Alpha"));
    late.ServiceAndTake();
    // Cy's departure freed a seat but not the number 3: the newcomer gets 5, one past the highest
    // handed out, while the count returns to 4.
    EXPECT_EQ(late->LocalPlayer()->ActorNumber, 5);
    EXPECT_EQ(late->CurrentRoom()->PlayerCount(), 4);

    // Each room counts from 1; an emptied room is gone, and its name starts afresh.
    TestPlayer solo = InRoom("acct-6", "Fay", "Beta");
    EXPECT_EQ(solo->LocalPlayer()->ActorNumber, 1);
    ASSERT_TRUE(solo->LeaveRoom());
    // HasRoom asks the service directly, so over the network the leave must have been handled
    // first.
    Settle();
    EXPECT_FALSE(service_->HasRoom("Beta"));
    TestPlayer again = InRoom("acct-7", "Gus", "Beta");
    EXPECT_EQ(again->LocalPlayer()->ActorNumber, 1);
}

}  // namespace
}  // namespace kelvo::platform::testing
