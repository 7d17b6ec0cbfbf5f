// The seats of an online room: setting up a room, seating joining players and late joiners, returning
// players, seat requests, bot locks, pause and resume, the autoplay switch, and taking over from a snapshot
// of a table pause.
#include <gtest/gtest.h>

#include "match/room_fixture.h"

namespace kelvo_game_logic::testing {
namespace {

// Adds nothing to RoomTest; it gives these tests their own suite name and a base for the take-over
// tests below. The tests compare the table as one string from Seats(), seat by seat: "1:Ana@1" is
// a human with actor number 1, "bot(L)" a locked bot, "bot~Zed" a bot on probation for Zed,
// "bot+Eve@5" a bot seat on which actor 5 is parked, and "Ana@1(B)" a seat that keeps its actor
// while IsBot is set.
class RoomSeatsTest : public RoomTest {};

TEST_F(RoomSeatsTest, NewRoomSeatsTheMasterOnSeatOneAndStartsPaused) {
    // Cleared first, so that the pause found after the setup must come from
    // InitializeRoomWithMaster and not from the starting state.
    match->SetLocalPauseState(false);
    match->InitializeRoomWithMaster(1);

    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:bot 4:bot");
    EXPECT_EQ(GameData::PlayerAssignments()[0].UserId, "acct-1");
    EXPECT_TRUE(match->IsGamePaused());
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::GamePaused);
    EXPECT_EQ(bot.MyLogicalPlayerId(), 1);
    EXPECT_EQ(AnnouncedReasons(), std::vector<std::string>{"RoomInitializedWithMaster"});
    // The setup writes the room properties twice. The first write already carries the seat count,
    // with the master as the one occupied seat.
    ASSERT_EQ(client->Room()->updates.size(), 2u);
    EXPECT_EQ(client->Room()->updates[0].at("OccupiedSeats"), RoomValue(1));
    EXPECT_EQ(client->Room()->properties.at("GamePaused"), RoomValue(true));

    // Rebuilt by a new master: four unlocked bots, announced once.
    match->InitializeRoomWithDefaultBots();
    // The second setup replaces the whole table, so the master's own seat becomes a bot as well.
    EXPECT_EQ(Seats(), "1:bot 2:bot 3:bot 4:bot");
    EXPECT_EQ(CountLines("[EnsureAllSeatsAssigned] Added unlocked bot for missing seat 4"), 1);
    EXPECT_EQ(AnnouncedReasons().back(), "RoomInitialized");
}

TEST_F(RoomSeatsTest, AnotherClientNeitherSetsUpNorBroadcasts) {
    // GameData is static and so shared by both matches of this test. An assignment made by the
    // second client would show up in the same list the fixture's match uses, which is why an empty
    // list proves that nothing was set up.
    auto other = FakeRoomsClient::InRoomAs(2, false);
    auto notMaster = OnlineMatch(other.get());
    notMaster->InitializeRoomWithMaster(2);
    notMaster->UpdateAndBroadcastAssignments("PlayerAssigned");
    notMaster->PauseGame("PlayerQuit");
    EXPECT_TRUE(GameData::PlayerAssignments().empty());
    EXPECT_TRUE(other->journal.empty());
}

TEST_F(RoomSeatsTest, JoiningPlayerIsSeatedAccordingToTheMatchState) {
    // One row per situation: lifecycle and phase decide between direct seating and parking, and
    // the seats decide whether there is room. GamePaused alone does not settle it. With phase 0
    // the joiner is seated directly, with phase 2 it is parked until a merge.
    struct Case {
        const char* name;
        GameLifecycleState lifecycle;
        std::optional<int> phase;
        std::vector<PlayerAssignment> seats;
        AddPlayerResult expected;
        std::string seatsAfter;
    };
    // A bot on probation is held for the named account, here acct-9. It stays unlocked, yet the
    // joiner must be led past it: with seat 2 on probation, Eve lands on seat 3 both when she is
    // seated directly and when she is parked.
    PlayerAssignment probation = Bot(2);
    probation.StartProbation(std::string("acct-9"), std::string("Zed"));
    const std::vector<Case> cases{
        {"between matches: lowest unlocked bot not on probation",
         GameLifecycleState::WaitingInRoom,
         0,
         {Human(1, 1, "Ana"), probation, Bot(3), Bot(4)},
         AddPlayerResult::AssignedDirectly,
         "1:Ana@1 2:bot~Zed 3:Eve@5 4:bot"},
        {"paused before the first deal counts as between matches",
         GameLifecycleState::GamePaused,
         0,
         {Human(1, 1, "Ana"), Bot(2, BotStatus::Locked), Bot(3), Bot(4)},
         AddPlayerResult::AssignedDirectly,
         "1:Ana@1 2:bot(L) 3:Eve@5 4:bot"},
        {"between matches without an unlocked bot",
         GameLifecycleState::WaitingInRoom,
         std::nullopt,
         {Human(1, 1, "Ana"), Bot(2, BotStatus::Locked), Human(3, 3, "Cy"), Human(4, 4, "Dan")},
         AddPlayerResult::NoSeatAvailable,
         "1:Ana@1 2:bot(L) 3:Cy@3 4:Dan@4"},
        {"match in progress: parked on the lowest free bot seat",
         GameLifecycleState::GameInProgress,
         3,
         {Human(1, 1, "Ana"), probation, Bot(3), Bot(4)},
         AddPlayerResult::AddedAsPending,
         "1:Ana@1 2:bot~Zed 3:bot+Eve@5 4:bot"},
        {"paused in a deal counts as under way",
         GameLifecycleState::GamePaused,
         2,
         {Human(1, 1, "Ana"), Bot(2), Human(3, 3, "Cy"), Bot(4)},
         AddPlayerResult::AddedAsPending,
         "1:Ana@1 2:bot+Eve@5 3:Cy@3 4:bot"},
        {"match in progress without a free bot seat",
         GameLifecycleState::GameInProgress,
         3,
         {Human(1, 1, "Ana"), probation, Bot(3, BotStatus::Locked), Human(4, 4, "Dan")},
         AddPlayerResult::NoSeatAvailable,
         "1:Ana@1 2:bot~Zed 3:bot(L) 4:Dan@4"},
    };
    // Joining the room and getting a seat are separate steps. Eve enters the room once, and each
    // case then asks for a seat again from a freshly written table.
    Join(5, "Eve");
    for (const Case& c : cases) {
        // Lifecycle, phase and seats are overwritten for each case, since the previous case left
        // Eve seated or parked in the shared data.
        GameData::LifecycleState() = c.lifecycle;
        GameData::GamePhase() = c.phase;
        GameData::PlayerAssignments() = c.seats;
        EXPECT_EQ(match->AddPlayer(5), c.expected) << c.name;
        EXPECT_EQ(Seats(), c.seatsAfter) << c.name;
        // The joiner's account id comes from its "PlayFabId" property.
        for (const PlayerAssignment& seat : GameData::PlayerAssignments()) {
            if (seat.ActorNumber == 5) {
                EXPECT_EQ(seat.UserId, "acct-5") << c.name;
            }
            if (seat.PendingActorNumber == 5) {
                EXPECT_EQ(seat.PendingUserId, "acct-5") << c.name;
            }
        }
        // The same actor again, seated or parked, is already there.
        if (c.expected != AddPlayerResult::NoSeatAvailable) {
            // A repeated request must not give the actor a second seat. Cases that found no seat
            // are left out, because there the actor is still unknown to the table and would get
            // NoSeatAvailable again.
            EXPECT_EQ(match->AddPlayer(5), AddPlayerResult::AlreadyAssigned) << c.name;
        }
    }
    // Counted over the whole loop: two of the six cases park Eve and two seat her directly, and
    // the repeated call in each of these logs one line. The other two cases find no seat and make
    // no repeated call.
    EXPECT_EQ(CountLines("[AddPlayer] Actor 5 already pending - skipping"), 2);
    EXPECT_EQ(CountLines("[AddPlayer] Actor 5 already has active assignment - skipping"), 2);
    // The two refusals log different lines, one from the parking path during a match and one from
    // the direct path between matches.
    EXPECT_TRUE(log.Contains("[AddPlayer] Failed to add player 5 as pending - no available seats"));
    EXPECT_TRUE(log.Contains("[AddPlayer] No available seat for actor 5"));
}

TEST_F(RoomSeatsTest, ReturningPlayerTakesTheOriginalSeatBackWhateverHoldsIt) {
    SeatFourHumans();
    // The original seating is copied before the table is changed below. It keeps Ben and his
    // account on seat 2 while the live list already shows somebody else there.
    GameData::OriginalPlayerAssignments() = GameData::PlayerAssignments();
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    GameData::GamePhase() = 3;
    // Ben dropped out; Eve (5) sits on his seat now and a late joiner waits there too.
    auto& seats = GameData::PlayerAssignments();
    // Replacing the entry also drops Ben's account id from the live seat, so the way back to seat
    // 2 leads through the original assignments alone.
    seats[1] = Human(2, 5, "Eve");
    seats[1].PendingActorNumber = 7;
    seats[1].PendingNickname = "Gus";
    Join(5, "Eve");
    // Ben returns under a new actor number, 6 instead of 2, but with the same account. Actor
    // numbers therefore cannot be what identifies a returning player.
    client->Room()->AddPlayer(6, "Ben", "acct-2");

    EXPECT_EQ(match->AddPlayer(6), AddPlayerResult::Reclaimed);
    // Reclaiming outranks the current holder. Eve loses the seat and is not moved to another one,
    // and the waiting Gus is cleared from it too.
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@6 3:Cy@3 4:Dan@4");
    EXPECT_TRUE(log.Contains("[ForceReclaimOriginalSeat] Clearing pending player from seat 2"));
    EXPECT_TRUE(log.Contains("[AddPlayer] Returning original player Ben (6) - reclaiming seat 2"));
    EXPECT_EQ(AnnouncedReasons().back(), "OriginalPlayerReclaimed");
}

// A nickname is anyone's to take: the seat and hand of a player recorded with an account id go back to that
// account only; the nickname counts only for a seat recorded without one.
TEST_F(RoomSeatsTest, ReclaimMatchesTheAccountIdWhereTheOriginalSeatHasOne) {
    SeatFourHumans();
    GameData::OriginalPlayerAssignments() = GameData::PlayerAssignments();
    // Index 2 is seat 3. Without an account id this record can be matched by nickname only, while
    // seat 2 keeps acct-2 and so ignores nicknames.
    GameData::OriginalPlayerAssignments()[2].UserId = std::nullopt;  // Cy's seat knows no account
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    GameData::GamePhase() = 3;
    auto& seats = GameData::PlayerAssignments();
    // Seats 2 and 3 are now ordinary unlocked bots. A joiner who is not recognised as an original
    // player is therefore parked on the lower one, which happens to be Ben's.
    seats[1] = Bot(2);
    seats[2] = Bot(3);

    // An impostor named Ben with another account is only parked on a free seat.
    client->Room()->AddPlayer(8, "Ben", "acct-impostor");
    EXPECT_EQ(match->AddPlayer(8), AddPlayerResult::AddedAsPending);
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot+Ben@8 3:bot 4:Dan@4");

    // Ben's own account gets seat 2 back under any nickname, and the impostor's pending entry goes.
    client->Room()->AddPlayer(9, "Benny", "acct-2");
    EXPECT_EQ(match->AddPlayer(9), AddPlayerResult::Reclaimed);
    // The returning owner takes the seat out from under the parked entry, and the seat shows the
    // new nickname instead of the recorded one.
    EXPECT_EQ(Seats(), "1:Ana@1 2:Benny@9 3:bot 4:Dan@4");

    // Cy's seat is matched on the nickname, and the original record learns the account id.
    client->Room()->AddPlayer(10, "Cy", "acct-3b");
    EXPECT_EQ(match->AddPlayer(10), AddPlayerResult::Reclaimed);
    EXPECT_EQ(Seats(), "1:Ana@1 2:Benny@9 3:Cy@10 4:Dan@4");
    // Once the account is recorded, seat 3 falls under the stricter rule as well: a later return
    // is matched on acct-3b and no longer on the name.
    EXPECT_EQ(GameData::OriginalPlayerAssignments()[2].UserId, "acct-3b");
    EXPECT_TRUE(log.Contains("[ForceReclaimOriginalSeat] Updated original assignment UserId for seat 3"));
}

TEST_F(RoomSeatsTest, LateJoinersWaitOnBotSeatsAndTakeThemOnlyByAMerge) {
    // Seats 2 and 3 can take a parked player and seat 4 cannot. A seat that already has a parked
    // player counts as taken for the next joiner, so Eve gets seat 2 and Fay seat 3.
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4, BotStatus::Locked)};
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    GameData::GamePhase() = 3;
    Join(5, "Eve");
    Join(6, "Fay");
    ASSERT_EQ(match->AddPlayer(5), AddPlayerResult::AddedAsPending);
    ASSERT_EQ(match->AddPlayer(6), AddPlayerResult::AddedAsPending);
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot+Eve@5 3:bot+Fay@6 4:bot(L)");

    // A swap to a locked or taken seat fails; to its own seat it changes nothing.
    EXPECT_FALSE(match->TrySwapPendingSeat(5, 4));
    EXPECT_FALSE(match->TrySwapPendingSeat(5, 3));
    EXPECT_TRUE(log.Contains("[TrySwapPendingSeat] Failed - target 3 not available or actor not pending"));
    // Fay's claim is what blocked the move to seat 3. Once it is removed, the same request
    // succeeds and Eve's claim moves from seat 2 to seat 3.
    match->RemovePendingPlayer(6);
    EXPECT_TRUE(match->TrySwapPendingSeat(5, 3));
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:bot+Eve@5 4:bot(L)");

    // The merge seats the joiner and announces it, but publishes nothing itself.
    const int writes = SnapshotWrites();
    match->MergePendingPlayersIntoActive();
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:Eve@5 4:bot(L)");
    EXPECT_EQ(SnapshotWrites(), writes);
    // Four successful changes give four broadcasts. The two refused swaps add none, and
    // PendingMerged is missing because the merge leaves publishing to its caller.
    EXPECT_EQ(BroadcastReasons(), (std::vector<std::string>{"PendingPlayerAdded", "PendingPlayerAdded",
                                                            "PendingPlayerRemoved", "PendingSeatSwapped"}));
    // The merge has recorded its reason but not yet delivered it; the dispatch is what brings
    // PendingMerged to the listeners.
    match->DispatchStateEvents("Test");
    EXPECT_EQ(AnnouncedReasons().back(), "PendingMerged");
}

// The master's own seat on autoplay is a bot seat that keeps its actor: it stays Ana's whatever asks for it.
TEST_F(RoomSeatsTest, ASeatItsHumanPlaysOnAutoplayIsNeverOfferedToAnotherPlayer) {
    Join(2, "Ben");
    Join(5, "Eve");
    // Rebuilds the table for each use: Ana on seat 1 with IsBot set but actor 1 kept, Ben on seat
    // 2, and a locked bot on seat 3. That leaves seat 4 as the one seat a joiner could get, and
    // the argument opens or closes it. Code that looked at IsBot alone would hand out seat 1.
    auto autoplaySeats = [](BotStatus fourth) {
        GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Human(2, 2, "Ben"), Bot(3, BotStatus::Locked),
                                         Bot(4, fourth)};
        GameData::PlayerAssignments()[0].IsBot = true;
    };
    struct Case {
        const char* name;
        GameLifecycleState lifecycle;
        int phase;
        BotStatus fourth;
        AddPlayerResult expected;
        std::string seatsAfter;
    };
    const std::vector<Case> cases{
        {"during a match", GameLifecycleState::GameInProgress, 3, BotStatus::Unlocked, AddPlayerResult::AddedAsPending,
         "1:Ana@1(B) 2:Ben@2 3:bot(L) 4:bot+Eve@5"},
        {"between matches", GameLifecycleState::WaitingInRoom, 0, BotStatus::Unlocked,
         AddPlayerResult::AssignedDirectly, "1:Ana@1(B) 2:Ben@2 3:bot(L) 4:Eve@5"},
        {"during a match, no other bot free", GameLifecycleState::GameInProgress, 3, BotStatus::Locked,
         AddPlayerResult::NoSeatAvailable, "1:Ana@1(B) 2:Ben@2 3:bot(L) 4:bot(L)"},
        {"between matches, no other bot free", GameLifecycleState::WaitingInRoom, 0, BotStatus::Locked,
         AddPlayerResult::NoSeatAvailable, "1:Ana@1(B) 2:Ben@2 3:bot(L) 4:bot(L)"},
    };
    for (const Case& c : cases) {
        autoplaySeats(c.fourth);
        GameData::LifecycleState() = c.lifecycle;
        GameData::GamePhase() = c.phase;
        EXPECT_EQ(match->AddPlayer(5), c.expected) << c.name;
        EXPECT_EQ(Seats(), c.seatsAfter) << c.name;
    }

    // No seat request, seat choice or merge takes it either; with seat 4 locked no seat is empty.
    autoplaySeats(BotStatus::Locked);
    // With seat 4 locked the search has nothing to return and answers -1. Seat 1 would be the
    // answer if a set IsBot were enough to make a seat free.
    EXPECT_EQ(match->GetFirstUnlockedBotSeat(), -1);
    EXPECT_FALSE(match->IsSeatAvailableForHuman(1));
    EXPECT_FALSE(match->TrySwapPlayerToSeat(2, 1));
    EXPECT_FALSE(match->TryAssignPlayerToSeat(5, 1));
    // Eve is parked on seat 4 by hand because a pending swap also fails for an actor who is not
    // pending. With her claim in place, the refusal must come from the target seat.
    GameData::PlayerAssignments()[3].BotStatus = BotStatus::Unlocked;
    GameData::PlayerAssignments()[3].PendingActorNumber = 5;
    EXPECT_FALSE(match->TrySwapPendingSeat(5, 1));
    // A claim that an older seating left there is dropped by the merge.
    GameData::PlayerAssignments()[3].ClearPending();
    GameData::PlayerAssignments()[0].PendingActorNumber = 5;
    GameData::PlayerAssignments()[0].PendingNickname = "Eve";
    match->MergePendingPlayersIntoActive();
    EXPECT_EQ(Seats(), "1:Ana@1(B) 2:Ben@2 3:bot(L) 4:bot");
    GameData::PlayerAssignments()[3].BotStatus = BotStatus::Locked;
    match->UpdateAndBroadcastAssignments("Test");
    // The published number of empty seats follows the same rule. With both real bots locked it is
    // 0, so the autoplay seat is not advertised as free.
    EXPECT_EQ(client->Room()->updates.back().at("EmptySeats"), RoomValue(0));
}

TEST_F(RoomSeatsTest, KickingAPendingJoinerClosesItsConnectionWithoutANotice) {
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    GameData::PlayerAssignments()[1].PendingActorNumber = 5;
    Join(5, "Eve");
    // Actor 6 has no claim on any seat, so there is nothing to kick and the call reports failure.
    EXPECT_FALSE(match->KickPendingPlayer(6));
    EXPECT_TRUE(match->KickPendingPlayer(5));
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:bot 4:bot");
    EXPECT_EQ(client->closed, std::vector<int>{5});
    // The connection is closed without raising an event with code 21.
    EXPECT_TRUE(RaisedWithCode(21).empty());
    EXPECT_EQ(AnnouncedReasons(), std::vector<std::string>{"PendingPlayerKicked"});

    auto other = FakeRoomsClient::InRoomAs(2, false);
    auto notMaster = OnlineMatch(other.get());
    // The claim is put back before the second client tries. The shared table then does hold a
    // pending actor 5, and the refusal can come only from the client not being the master.
    GameData::PlayerAssignments()[2].PendingActorNumber = 5;
    EXPECT_FALSE(notMaster->KickPendingPlayer(5));
    EXPECT_TRUE(log.Contains("[KickPendingPlayer] Only master can kick pending players"));
}

TEST_F(RoomSeatsTest, SeatedPlayersMoveOnlyToUnlockedBotSeats) {
    Join(2, "Ben");
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Human(2, 2, "Ben"), Bot(3, BotStatus::Locked), Bot(4)};
    // Three refusals for three reasons: seat 3 is locked, seat 1 holds a human, and actor 7 sits
    // on no seat. The last one logs target=True and source=False, as seat 4 was found but the
    // actor was not.
    EXPECT_FALSE(match->TrySwapPlayerToSeat(2, 3));
    EXPECT_FALSE(match->TrySwapPlayerToSeat(2, 1));
    EXPECT_FALSE(match->TrySwapPlayerToSeat(7, 4));
    EXPECT_TRUE(log.Contains("[TrySwapPlayerToSeat] Assignment not found: target=True, source=False"));
    EXPECT_TRUE(match->TrySwapPlayerToSeat(2, 4));
    // The seat left behind becomes an unlocked bot, so the table keeps four entries and seat 2 can
    // be taken again.
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:bot(L) 4:Ben@2");
    EXPECT_TRUE(log.Contains("[TrySwapPlayerToSeat] Swapped actor 2 from seat 2 to seat 4"));

    // The master itself moves to an empty seat number; its local seat follows.
    bot.SetMyLogicalPlayerId(1);
    // Removing the entry leaves number 2 unused. The change of id renumbers Ana's own entry and
    // puts nothing in her old place, hence the three seats starting with number 2.
    std::erase_if(GameData::PlayerAssignments(),
                  [](const PlayerAssignment& seat) { return seat.LogicalPlayerId == 2; });
    match->ChangeLogicalPlayerId(1, 2, true);
    EXPECT_EQ(Seats(), "2:Ana@1 3:bot(L) 4:Ben@2");
    EXPECT_EQ(bot.MyLogicalPlayerId(), 2);
    EXPECT_TRUE(log.Contains("[Assignments] Local logical player updated: 1 -> 2"));
    // Two successful moves, two announcements; the three refused swaps stay silent.
    EXPECT_EQ(AnnouncedReasons(), (std::vector<std::string>{"PlayerSwapped", "LogicalIdChanged"}));
}

TEST_F(RoomSeatsTest, AtMostTwoBotsAreLockedAndNoneInAPersistentRoom) {
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    // Seat 1 holds a human, and the lock applies to bots only.
    EXPECT_FALSE(match->ToggleBotLockStatus(1));
    EXPECT_TRUE(log.Contains("[ToggleBotLockStatus] Seat 1 is not a bot"));
    EXPECT_TRUE(match->ToggleBotLockStatus(2));
    EXPECT_TRUE(match->ToggleBotLockStatus(3));
    EXPECT_FALSE(match->ToggleBotLockStatus(4));
    EXPECT_TRUE(log.Contains("[ToggleBotLockStatus] Cannot lock - already at max (2)"));
    EXPECT_EQ(match->CountLockedBots(), 2);

    client->Room()->name = "nElPi";
    EXPECT_TRUE(match->IsPersistentRoom());
    // Unlocking still works in a persistent room. Locking again is then refused although only seat
    // 2 is locked, so it is the kind of room and not the limit of two that stops it.
    EXPECT_TRUE(match->ToggleBotLockStatus(3));
    EXPECT_FALSE(match->ToggleBotLockStatus(3));
    EXPECT_TRUE(log.Contains("[ToggleBotLockStatus] Cannot lock - persistent room does not allow bot locking"));
    // The lock set on seat 2 before the room was renamed stays in place: the rule stops new locks
    // and does not lift existing ones.
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot(L) 3:bot 4:bot");
    EXPECT_EQ(AnnouncedReasons(), (std::vector<std::string>{"BotLockToggled", "BotLockToggled", "BotLockToggled"}));
}

TEST_F(RoomSeatsTest, StartNeedsTwoHumansExceptInAPersistentRoom) {
    PlayerAssignment probation = Bot(2);
    probation.StartProbation(std::string("acct-2"), std::string("Ben"));
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    // Ana is the one human here, which is too few in an ordinary room.
    EXPECT_FALSE(match->CanStartGame());
    client->Room()->name = "DRAVOK";
    EXPECT_TRUE(match->CanStartGame());
    client->Room()->name = "Alpha";
    // Back in an ordinary room, a bot on probation for Ben counts as the second human, so a match
    // may start while his seat is being held.
    GameData::PlayerAssignments()[1] = probation;
    EXPECT_TRUE(match->CanStartGame());
    // Resuming waits for the probation to end.
    GameData::OriginalPlayerAssignments() = {Human(1, 1, "Ana"), Human(2, 2, "Ben"), Bot(3), Bot(4)};
    EXPECT_FALSE(match->CanResumeGame());
}

TEST_F(RoomSeatsTest, PauseAnnouncesItsReasonAndMarksTheRoom) {
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    // The flag is cleared so that the pause seen below is the work of PauseGame.
    match->SetLocalPauseState(false);
    match->PauseGame("PlayerQuit");
    EXPECT_TRUE(match->IsGamePaused());
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::GamePaused);
    EXPECT_EQ(client->Room()->properties.at("GamePaused"), RoomValue(true));
    EXPECT_EQ(AnnouncedReasons(), std::vector<std::string>{"PlayerQuit"});
    EXPECT_EQ(log.Messages().back(), "[PauseGame] Completed with reason: PlayerQuit");

    // Outside a room only the local flag changes.
    client->LeaveRoom();
    // Flag and lifecycle are both set to a running match before the second call. Afterwards the
    // flag has changed and the lifecycle has not, which separates the local part of a pause from
    // the part that needs a room.
    match->SetLocalPauseState(false);
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    match->PauseGame("Disconnecting");
    EXPECT_TRUE(match->IsGamePaused());
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::GameInProgress);
    EXPECT_TRUE(log.Contains("[WARNING] PauseGame(Disconnecting) skipped - not in room"));
}

// The autoplay switch may end only a wait for the seat's own human decision: in the trump choice, a table
// pause or while the bot already decides, ending it would run that step a second time.
TEST_F(RoomSeatsTest, AutoplayEndsTheWaitOnlyForTheSeatsOwnDecision) {
    // The phases as used here: 2 covers the bids and, once a player is engaged, the trump choice;
    // 3 is card play; 4 and 5 are the pauses after a trick and a round. The wait ends only in the
    // first two rows, where seat 1 is current, no bot is deciding and the phase asks for its bid
    // or card.
    struct Case {
        const char* name;
        int phase;
        bool engaged;
        int current;
        bool botDeciding;
        bool seatIsBot;
        bool endsWait;
    };
    const std::vector<Case> cases{
        {"own card", 3, false, 1, false, false, true},
        {"own bid", 2, false, 1, false, false, true},
        {"trump choice after the award", 2, true, 1, false, false, false},
        {"trick pause", 4, false, 1, false, false, false},
        {"round pause", 5, false, 1, false, false, false},
        {"another seat's card", 3, false, 2, false, false, false},
        {"own bot already deciding", 3, false, 1, true, true, false},
    };
    for (const Case& c : cases) {
        GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
        GameData::PlayerAssignments()[0].IsBot = c.seatIsBot;
        bot.SetMyLogicalPlayerId(1);
        GameData::GamePhase() = c.phase;
        GameData::EngagedPlayer() = c.engaged ? std::optional<int>(1) : std::nullopt;
        GameData::CurrentPlayer() = c.current;
        // A new match for each case, so that a decision or a wait started by the previous case
        // cannot affect this one.
        auto fresh = OnlineMatch(client.get());
        // Starts a bot decision before the switch is used. The wait is then set explicitly, so
        // every case begins from the same waiting state.
        if (c.botDeciding) fresh->BotPlayCard();
        fresh->SetWaitingForAction(true);
        fresh->BotChange(!c.seatIsBot);
        EXPECT_EQ(fresh->isWaitingForAction(), !c.endsWait) << c.name;
        // The seat changes hands in every case, even where the wait goes on. In the last case this
        // turns autoplay off while the bot's decision is still open.
        EXPECT_EQ(GameData::PlayerAssignments()[0].IsBot, !c.seatIsBot) << c.name;
    }
    EXPECT_TRUE(log.Contains("BotChange called with isOn=True"));
}

TEST_F(RoomSeatsTest, AutoplayOnAnotherClientAsksTheMaster) {
    auto other = FakeRoomsClient::InRoomAs(2, false);
    auto notMaster = OnlineMatch(other.get());
    // The seat differs from the client's actor number 2 on purpose: the payload must carry the
    // logical seat 3, not the actor.
    bot.SetMyLogicalPlayerId(3);
    notMaster->BotChange(true);
    ASSERT_EQ(other->raised.size(), 1u);
    EXPECT_EQ(other->raised[0].code, 13);
    // The request goes to the master alone, because the master owns the seat list and makes the
    // change.
    EXPECT_EQ(other->raised[0].options.Receivers, kelvo::platform::ReceiverGroup::MasterClient);
    EXPECT_EQ(other->raised[0].payload, RoomValue(RoomTable{{"isBot", RoomValue(true)}, {"playerId", RoomValue(3)}}));
    EXPECT_TRUE(log.Contains("Bot status change sent to master: LogicalPlayerId=3, isBot=True"));
}

// --- Taking over from a snapshot of a table pause ---------------------------------------------------------------

class TakeOverTest : public RoomSeatsTest {
protected:
    // A trick of four cards on the table worth 21, led by seat 2 and won by seat 1 with the 1 of trump;
    // earlier tricks gave team 0 a pile worth 18 and team 1 one worth 14, and team 0 sang 20.
    void LayTrickPause(bool counted) {
        GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
        GameData::PartFire() = 'O';
        GameData::PartValue() = 100;
        GameData::EngagedPlayer() = 1;
        GameData::GamePhase() = 4;
        GameData::CurrentPlayer() = 1;
        GameData::PlayedDeck() = Deck();
        for (const char* name : {"4C", "2C", "3C", "1O"}) GameData::PlayedDeck().AddCard(Card::Deserialize(name));
        std::vector<Deck> piles(2);
        for (const char* name : {"1C", "12C", "7C", "6C"}) piles[0].AddCard(Card::Deserialize(name));
        piles[0].AddCard(Card::Deserialize("11B"));
        piles[0].AddCard(Card::Deserialize("2B"));
        for (const char* name : {"3B", "12B", "5B", "4B"}) piles[1].AddCard(Card::Deserialize(name));
        GameData::TeamsDecks() = piles;
        std::vector<Deck> hands(4);
        for (int seat = 0; seat < 4; ++seat) hands[static_cast<size_t>(seat)].AddCard(Card(7, "OEBB"[seat]));
        GameData::PlayerDecks() = hands;
        GameData::TotalSungPoints() = 20;
        GameData::AlreadySung() = {'E'};
        GameData::PartScore() = std::vector<int>{counted ? 18 + 20 + 21 : 18 + 20, 14};
        GameData::LifecycleState() = GameLifecycleState::WaitingInRoom;
        // Without a delay the end of the trick runs inside StartGameHosted, and the tests can look
        // at the result straight away. The tracking is set up last, when the table it starts from
        // is complete.
        match->SetTrickEndDelayMs(0);
        match->InitializeTrickTrackingFromSnapshot();
    }
};

TEST_F(TakeOverTest, TrickCountedBeforeTheSnapshotIsCollectedWithoutCountingItAgain) {
    LayTrickPause(true);
    match->StartGameHosted();
    EXPECT_EQ(match->steps, std::vector<std::string>{"PlayCardsPhase"});
    // Counting the trick again would give 80. The score stays at 59 while the four cards still
    // move, so team 0's pile grows from 6 to 10 and the table is emptied.
    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{59, 14}));
    EXPECT_EQ((*GameData::TeamsDecks())[0].Count(), 10u);
    EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
    EXPECT_EQ(GameData::GamePhase(), 3);
}

TEST_F(TakeOverTest, TrickNotYetCountedRunsTheEndOfTrick) {
    LayTrickPause(false);
    match->StartGameHosted();
    EXPECT_EQ(match->steps, std::vector<std::string>{"FinishTurn"});
}

TEST_F(TakeOverTest, RoundScoredBeforeTheSnapshotGoesOnToTheNextDeal) {
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    GameData::GamePhase() = 5;
    GameData::PartFirstPlayer() = 2;
    GameData::CurrentDealNumber() = 1;
    // Two rows while the deal number is still 1 mean that the row of the current deal has been
    // written. The match must not add a third row; it closes the deal, which raises the number to
    // 2.
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{100, 0}, {0, 90}};
    match->StartGameHosted();
    EXPECT_EQ(match->steps, std::vector<std::string>{"StartNewRound"});
    EXPECT_EQ(GameData::MatchScoreSheet()->size(), 2u);
    EXPECT_EQ(GameData::CurrentDealNumber(), 2);

    // A round not yet scored is scored.
    match->steps.clear();
    // The sheet still has two rows, but the deal number is now 2, so the row for this deal is
    // missing and scoring has to run.
    GameData::GamePhase() = 5;
    match->StartGameHosted();
    EXPECT_EQ(match->steps, std::vector<std::string>{"CountRoundScoresPhase"});
}

}  // namespace
}  // namespace kelvo_game_logic::testing
