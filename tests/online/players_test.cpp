// Players who come and go on a joined room, on the in-process rooms service: a player leaving before the
// first deal, during a match or while waiting; probations with their timers, returns and repeated leaves;
// the last active human leaving; the new-game button; the master leaving (with a client still waiting for
// its seat); the app quitting in a room; and completed kick holds on a seat row and on the table's seat bar.
#include <algorithm>

#include "game_model/game_lifecycle_state.h"
#include "lobby_fixture.h"
#include "online/hold_to_kick_handler.h"
#include "online/player_list_item.h"
#include "platform/ui/pointer_handlers.h"

namespace kelvo_ui::testing {
namespace {

using kelvo_game_logic::GameLifecycleState;
using kelvo_game_logic::KickReason;
using kelvo_game_logic::PlayerAssignment;
using JoinState = MatchMaking::JoinState;

// Several clients run in one process. GameData is reached through static accessors, so code that
// touches a client's state runs inside As or Read for that client. The log is common to all
// clients, so its counts add up over them. In the seat texts of these tests, ~ marks a seat on
// probation and + a waiting player's claim.
class PlayersTest : public LobbyTest {
protected:
    // Everybody signed in; the first opens the persistent room "Nelpi" (one human may start there) and the
    // others take their seats in order.
    void OpenRoom(std::initializer_list<LobbyClient*> players) {
        ASSERT_NO_FATAL_FAILURE(SignIn(players));
        for (LobbyClient* player : players) {
            EnterRoom(*player);
            // Each player is awaited before the next one enters, which fixes the seats: the first
            // listed gets seat 1, the second seat 2. The first is awaited by its room page, the
            // others by their seat.
            ASSERT_TRUE(RunUntil([&] {
                return player == *players.begin() ? player->OnRoomPage()
                                                  : player->lobby->CurrentJoinState() == JoinState::AssignedToSeat;
            })) << player->nickname;
        }
        Frames(2);
    }
    // Only asks to enter and does not wait for the result. Callers wait for what they need, and
    // AwaitingMasterTest relies on the gap.
    void EnterRoom(LobbyClient& player) {
        As(player, [&] { player.lobby->JoinOrCreatePersistentRoom("Nelpi"); });
    }

    // The master starts the match; nobody moves, so it waits on its first human seat.
    void StartMatch(LobbyClient& master, std::initializer_list<LobbyClient*> seated) {
        As(master, [&] {
            kelvo_ai::KelvoBot::ApplyPerformanceSettings(2, 20);
            master.lobbyScene.startButton->onClick.Invoke();
        });
        // The list must name the seated clients whose tables the test needs, since only those are
        // waited for.
        ASSERT_TRUE(RunUntil(
            [&] { return std::all_of(seated.begin(), seated.end(), [](LobbyClient* p) { return p->OnTable(); }); }));
    }

    // Does not wait for the leave to finish. Tests run frames or RunUntil before they look at the
    // other clients.
    void Leave(LobbyClient& player) {
        As(player, [&] { player.lobby->QuitGameAndLeaveRoom(); });
    }
    // The match of the master and the leaver started, then the leaver leaves it.
    void StartThenLeave(LobbyClient& master, LobbyClient& leaver) {
        // The order of the list puts the master on seat 1 and the leaver on seat 2, the seat whose
        // probation the tests then follow.
        OpenRoom({&master, &leaver});
        StartMatch(master, {&master, &leaver});
        Leave(leaver);
    }
    // A player who signs in once the match runs and enters "Nelpi": it waits for the next deal on a seat.
    void JoinAsPending(LobbyClient& master, LobbyClient& player) {
        StartOnline(player);
        ASSERT_TRUE(RunUntil([&] { return InLobby(player); }));
        EnterRoom(player);
        // Waits until the master's own list shows the claim, for example 3:bot+Cy, since the
        // master's view is what the tests go on to use.
        ASSERT_TRUE(RunUntil([&] { return Seats(master).find("+" + player.nickname) != std::string::npos; }))
            << Seats(master);
    }
    // A player back from the lobby in "Nelpi", seated again.
    void Rejoin(LobbyClient& player) {
        EnterRoom(player);
        ASSERT_TRUE(RunUntil([&] { return player.lobby->CurrentJoinState() == JoinState::AssignedToSeat; }));
    }

    // Needs a client that is in a room, so read the number before the player is kicked or leaves.
    int ActorOf(LobbyClient& player) { return player.rooms->LocalPlayer()->ActorNumber; }

    // How many clients queued the message with this text.
    int CountMatching(const std::string& key, const std::string& text) {
        const auto lines = log.Messages();
        // A line counts if it starts with the key and ends with the text; whatever the log puts
        // between the two is ignored. The opening parenthesis after the key keeps a longer key
        // with the same beginning from matching.
        const std::string head = "[MessageQueue] Enqueued: " + key + " (";
        const std::string tail = "text: " + text + ")";
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            // The length is checked before the subtraction because sizes are unsigned: a line
            // shorter than the tail would give a huge start position for compare.
            return line.rfind(head, 0) == 0 && line.size() >= tail.size() &&
                   line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
        }));
    }
    int Paused(const std::string& reason) { return CountLines("[PauseGame] Completed with reason: " + reason); }
};

// --- A player leaves ------------------------------------------------------------------------------------------

struct LeaveCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* what;
    bool matchRunning;
    // Implies matchRunning, because a player waits for a seat only once the match is on. The test
    // starts the match itself in that branch.
    bool leaverPending;
    std::string seatsAfter;
    int leftMessages;  // "Cy left the room", on the master and the other seated client
    int pausesForLeaving;
    // Cy is third to enter or waits on seat 3, so seat 3 is the one to look at in each case.
    bool timerForSeat3;
};

class PlayerLeavesTest : public PlayersTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PlayerLeavesTest, WhatEachClientShows) {
    const LeaveCase& c = GetParam();
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    // Cy enters after the start and so gets a claim on the bot at seat 3 instead of the seat
    // itself.
    if (c.leaverPending) {
        OpenRoom({&ana, &ben});
        StartMatch(ana, {&ana, &ben});
        ASSERT_NO_FATAL_FAILURE(JoinAsPending(ana, cy));
        Frames(2);
        ASSERT_EQ(Seats(ana), "1:Ana 2:Ben 3:bot+Cy 4:bot");
    } else {
        OpenRoom({&ana, &ben, &cy});
        if (c.matchRunning) StartMatch(ana, {&ana, &ben, &cy});
    }
    // The joins and the start have queued messages and may have logged pauses. Clearing the log
    // leaves only the effects of the leave to count.
    log.Clear();
    Leave(cy);
    Frames(3);
    EXPECT_EQ(Seats(ana), c.seatsAfter);
    EXPECT_EQ(Seats(ben), c.seatsAfter);
    EXPECT_EQ(CountMatching("Disconnect_PlayerLeftRoom", "Cy left the room"), c.leftMessages);
    EXPECT_EQ(Paused("PlayerLeft"), c.pausesForLeaving);
    // The timers belong to the master's lobby, so Ana is the one asked.
    EXPECT_EQ(ana.lobby->HasProbationTimer(3), c.timerForSeat3);
    // Only the loss of a seated player stops a running match. Ben's view is read to show that the
    // pause reaches a client other than the master.
    if (c.matchRunning && !c.leaverPending) {
        EXPECT_TRUE(Read(ben, [&] { return ben.lobby->networkKelvo()->IsGamePaused(); }));
        EXPECT_EQ(CountMatching("Disconnect_GamePausedPlayerLeft", "Game paused - Cy left"), 1) << "on the master";
    }
    EXPECT_TRUE(InLobby(cy));
}

// Before the deal the seat simply turns into a bot, and Ana and Ben each show the message, hence
// 2. During the match the seat goes on probation with one pause and a timer. A waiting player's
// claim just disappears, with no message, pause or timer.
INSTANTIATE_TEST_SUITE_P(
    ThreeCases, PlayerLeavesTest,
    ::testing::Values(LeaveCase{"BeforeTheFirstDeal", false, false, "1:Ana 2:Ben 3:bot 4:bot", 2, 0, false},
                      LeaveCase{"DuringAMatch", true, false, "1:Ana 2:Ben 3:bot~Cy 4:bot", 0, 1, true},
                      LeaveCase{"WhilePending", true, true, "1:Ana 2:Ben 3:bot 4:bot", 0, 0, false}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.what); });

// --- Probation and returns ------------------------------------------------------------------------------------

TEST_F(PlayersTest, APlayerWhoReturnsWithinTheMinuteGetsItsSeatAndTheTimerEndsWithoutEffect) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    // A fatal failure inside a helper ends only that helper. This wrapper ends the test as well,
    // so it does not run on with a half-built room.
    ASSERT_NO_FATAL_FAILURE(StartThenLeave(ana, ben));
    ASSERT_TRUE(RunUntil([&] { return InLobby(ben); }));
    // During probation a bot holds the seat and Ben's name stays attached to it, so he can still
    // be matched to it.
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot~Ben 3:bot 4:bot");
    log.Clear();
    ASSERT_NO_FATAL_FAILURE(Rejoin(ben));
    EXPECT_EQ(Seats(ana), "1:Ana 2:Ben 3:bot 4:bot");
    EXPECT_EQ(CountMatching("Disconnect_PlayerReconnected", "Ben reconnected"), 1);
    EXPECT_TRUE(ana.lobby->HasProbationTimer(2)) << "a reclaim leaves the timer running";
    // At ten frames a second this is 60 seconds. The timer was started before Ben came back, so it
    // is bound to end within them.
    Frames(600);
    EXPECT_FALSE(ana.lobby->HasProbationTimer(2));
    // The timer finds Ben back on his seat and ends quietly. Acting anyway would turn a player who
    // has returned into a bot.
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer expired for seat 2"), 0);
    EXPECT_EQ(Seats(ana), "1:Ana 2:Ben 3:bot 4:bot");
}

TEST_F(PlayersTest, AfterTheMinuteTheSeatIsABotAndTheReturningPlayerStillReclaimsIt) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    ASSERT_NO_FATAL_FAILURE(StartThenLeave(ana, ben));
    // 60.5 seconds, just past the window, with Ben still away.
    Frames(605);
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer expired for seat 2"), 1);
    EXPECT_EQ(CountMatching("Disconnect_PlayerReplacedWithBot", "Ben replaced by bot"), 1);
    // The mark for Ben is gone and seat 2 reads as an ordinary bot, yet the rejoin below must
    // still give it back to him.
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:bot 4:bot");
    EXPECT_EQ(ana.lobby->ProbationTimerCount(), 0u);
    ASSERT_NO_FATAL_FAILURE(Rejoin(ben));
    EXPECT_EQ(Seats(ana), "1:Ana 2:Ben 3:bot 4:bot");
    // Asked on Ben's own client, to show that he too knows his seat and not just the master's
    // list.
    EXPECT_EQ(Read(ben, [&] { return ben.LocalSeat(); }), 2);
}

TEST_F(PlayersTest, APlayerWhoReturnsAndLeavesAgainGetsAFreshMinute) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    ASSERT_NO_FATAL_FAILURE(StartThenLeave(ana, ben));
    ASSERT_TRUE(RunUntil([&] { return InLobby(ben); }));
    ASSERT_NO_FATAL_FAILURE(Rejoin(ben));
    Frames(300);  // 30 s into the first minute
    // The first timer is still running because a return does not stop it. This second leave has to
    // cancel it and start another, or the old one would cut the new minute short.
    Leave(ben);
    // 70 seconds after the return but only 40 after the second leave. Had the first timer
    // survived, the seat would be a plain bot by now.
    Frames(400);  // past the first minute, inside the second
    // The log was not cleared in this test, so the 2 covers both leaves, while the cancel belongs
    // to the second alone.
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer started for seat 2 (60 seconds)"), 2);
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer cancelled for seat 2"), 1);
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer expired for seat 2"), 0);
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot~Ben 3:bot 4:bot");
    // Brings the second window to 61 seconds, so now it does expire, and once only.
    Frames(210);
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer expired for seat 2"), 1);
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:bot 4:bot");
}

TEST_F(PlayersTest, ATimeoutKickSeatIsKnownByTheLeaversAccountNotByANicknameAnotherPlayerShares) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    // The same nickname as the second player but another account, which is what tells the two
    // apart.
    LobbyClient& twin = AddClient("acct-3", "Ben");
    OpenRoom({&ana, &ben, &twin});
    StartMatch(ana, {&ana, &ben, &twin});
    // Read before the kick, while Ben is still in the room and has a local player.
    const int benActor = ActorOf(ben);
    // As the turn timer does after a time-out.
    As(ana, [&] {
        // The kick and the timer come from the test here, so seat 2 is on probation before Ben's
        // leave reaches the master.
        ASSERT_TRUE(ana.lobby->networkKelvo()->KickPlayer(benActor, KickReason::TurnTimeout));
        ana.lobby->StartProbationTimer(2);
    });
    ASSERT_TRUE(RunUntil([&] { return !ben.rooms->InRoom(); }));
    Frames(3);
    // Ben's leave follows his kick. It must find the probation already running and keep the first
    // timer, not start a second.
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Seat 2 is already on probation for Ben - no new timer"), 1);
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer started for seat 2 (60 seconds)"), 1);
    // The other "Ben" leaves: its own seat goes on probation.
    Leave(twin);
    Frames(3);
    // Matched by nickname, the twin's leave would fall on seat 2, already on probation for a Ben,
    // and seat 3 would keep an absent human. Matched by account it reaches seat 3.
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot~Ben 3:bot~Ben 4:bot");
    EXPECT_TRUE(ana.lobby->HasProbationTimer(3));
}

TEST_F(PlayersTest, WhenTheLastActiveHumanLeavesTheWaitingPlayersAreMergedInSeatOrder) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom({&ana, &ben});
    StartMatch(ana, {&ana, &ben});
    // The master watches with its own seat played by a bot; two players wait for seats 4 and 3.
    As(ana, [&] {
        for (PlayerAssignment& seat : GameData::PlayerAssignments()) {
            if (seat.LogicalPlayerId == 1) {
                // Without an actor number Ana's seat no longer counts as a human's, though she
                // stays in the room as master. That leaves Ben as the last active human.
                seat.ActorNumber.reset();
                seat.IsBot = true;
            }
        }
    });
    // Seat 4 is claimed before seat 3 on purpose. If players were merged in order of arrival, Dan
    // would come first and the check below would fail.
    WaitForSeat(ana, 4, 8, "Dan");
    WaitForSeat(ana, 3, 7, "Cy");
    log.Clear();
    Leave(ben);
    Frames(2);
    EXPECT_EQ(CountLines("[MatchMaking] [Room Lifecycle] All active players left - merging pending players"), 1);
    // The order of the vector is the point here. The closing parenthesis belongs to the log line,
    // not to the message.
    EXPECT_EQ(EnqueuedTexts("Pending_PlayerAdded"),
              (std::vector<std::string>{"text: Cy joined the game)", "text: Dan joined the game)"}));
    // Ben's seat still goes on probation although the waiting players are merged at once, and
    // Ana's seat stays a bot.
    EXPECT_EQ(Seats(ana), "1:bot 2:bot~Ben 3:Cy 4:Dan");
}

TEST_F(PlayersTest, TheNewGameButtonClearsAStaleProbationMergesTheWaitingAndResetsThePhase) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    OpenRoom({&ana, &ben});
    StartMatch(ana, {&ana, &ben});
    ASSERT_NO_FATAL_FAILURE(JoinAsPending(ana, cy));
    Leave(ben);
    Frames(3);
    // The starting point must hold both things the button clears up, a probation on seat 2 and a
    // claim on seat 3, or the checks below would prove little.
    ASSERT_EQ(Seats(ana), "1:Ana 2:bot~Ben 3:bot+Cy 4:bot");
    ASSERT_TRUE(ana.lobby->HasProbationTimer(2));
    log.Clear();
    As(ana, [&] { ana.lobbyScene.newGameButton->onClick.Invoke(); });
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer cancelled for seat 2"), 1);
    EXPECT_FALSE(ana.lobby->HasProbationTimer(2));
    EXPECT_EQ(CountMatching("Pending_PlayerAdded", "Cy joined the game"), 1);
    // Seat 2 has lost its mark for Ben without waiting out the minute, and Cy's claim has become a
    // real seat.
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:Cy 4:bot");
    // The -1 stands in for a missing phase, so the comparison fails cleanly instead of reading an
    // empty optional.
    EXPECT_EQ(Read(ana, [] { return GameData::GamePhase().value_or(-1); }), 0);
    EXPECT_TRUE(Read(ana, [] { return GameData::OriginalPlayerAssignments().empty(); }));
    // Cy's own client has to learn of the merge and move from waiting to seated; the master's list
    // alone would not show that.
    ASSERT_TRUE(RunUntil([&] { return cy.lobby->CurrentJoinState() == JoinState::AssignedToSeat; }));
    EXPECT_EQ(Seats(cy), "1:Ana 2:bot 3:Cy 4:bot");
    auto* label = ana.lobbyScene.startButton->GetGameObject()->GetComponentInChildren<kelvo::platform::ui::Text>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "Start Game");
}

// --- The master leaves ----------------------------------------------------------------------------------------

TEST_F(PlayersTest, TheMasterLeavingDuringAMatchHandsTheRoomToTheNextWhoPutsItsSeatOnProbation) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    OpenRoom({&ana, &ben, &cy});
    StartMatch(ana, {&ana, &ben, &cy});
    Frames(5);
    log.Clear();
    Leave(ana);
    Frames(3);
    ASSERT_TRUE(ben.rooms->LocalPlayer()->IsMasterClient);
    EXPECT_TRUE(ben.OnRoomPage());
    EXPECT_EQ(CountMatching("Master_YouAreNowHost", "You are now the host"), 1);
    EXPECT_EQ(CountMatching("Master_HostDisconnected", "Host left - Ben is now host"), 1) << "on Cy";
    // Both pauses come from the same departure: one for the change of master, one for the player
    // who left a running match.
    EXPECT_EQ(Paused("MasterSwitched"), 1);
    EXPECT_EQ(Paused("PlayerLeft"), 1);
    EXPECT_EQ(Seats(ben), "1:bot~Ana 2:Ben 3:Cy 4:bot");
    // Ana's lobby is gone from the room, so the new master has to run the timer for the old
    // master's seat.
    EXPECT_TRUE(ben.lobby->HasProbationTimer(1));
    // Cy must end up with the same list as the new master, probation mark included.
    EXPECT_EQ(Seats(cy), Seats(ben));
    // The old master comes back within the minute and gets its seat back from the new master.
    EnterRoom(ana);
    ASSERT_TRUE(RunUntil([&] { return ana.lobby->CurrentJoinState() == JoinState::AssignedToSeat; }));
    EXPECT_EQ(Seats(ben), "1:Ana 2:Ben 3:Cy 4:bot");
}

struct AwaitingCase {
    const char* what;
    // When set, the room's stored match state holds no seats, so the new master has no list to
    // take over.
    bool emptySeatList;
    std::string seatsAfter;
};

class AwaitingMasterTest : public PlayersTest, public ::testing::WithParamInterface<AwaitingCase> {};

TEST_P(AwaitingMasterTest, AClientStillWaitingForItsSeatBecomesMasterAndSeatsItself) {
    const AwaitingCase& c = GetParam();
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom({&ana});
    StartOnline(ben);
    ASSERT_TRUE(RunUntil([&] { return InLobby(ben); }));
    if (c.emptySeatList) {
        As(ana, [&] {
            GameData::PlayerAssignments().clear();
            // Clearing Ana's own list is not enough. The room property is what Ben gets on
            // entering, so the emptied state is published there before he joins.
            ana.rooms->CurrentRoom()->SetCustomProperties({{"GameData", RoomValue(GameData::Serialize())}});
        });
        Frames(1);
    }
    // Ben's join reaches the service; Ana leaves before she hears of him.
    EnterRoom(ben);
    // No frame runs between Ben's entry and this leave, so Ana never gets the chance to seat him.
    Leave(ana);
    // The local player can be null until the join is through, so it is tested before its master
    // flag is read.
    ASSERT_TRUE(RunUntil([&] { return ben.rooms->LocalPlayer() && ben.rooms->LocalPlayer()->IsMasterClient; }));
    Frames(2);
    // Proves that the test hit the intended moment: without this line Ben might have been seated
    // in the ordinary way.
    EXPECT_EQ(CountContaining("Late join: waiting for a seat"), 1) << "Ben waited for its seat";
    EXPECT_EQ(ben.lobby->CurrentJoinState(), JoinState::AssignedToSeat);
    // With a snapshot Ana's seat 1 turns into a bot and Ben takes seat 2. With an empty list the
    // seats are made anew and Ben comes first.
    EXPECT_EQ(Seats(ben), c.seatsAfter);
    EXPECT_TRUE(ben.OnRoomPage());
    EXPECT_FALSE(ben.lobby->WasKickedFromRoom());
    // Twelve seconds. A waiting period still running after Ben has seated himself would take him
    // out of the room here.
    Frames(120);  // past the grace of a client waiting for its seat
    EXPECT_TRUE(ben.rooms->InRoom());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutSeats, AwaitingMasterTest,
                         ::testing::Values(AwaitingCase{"WithASnapshot", false, "1:bot 2:Ben 3:bot 4:bot"},
                                           AwaitingCase{"WithAnEmptySeatList", true, "1:Ben 2:bot 3:bot 4:bot"}),
                         [](const ::testing::TestParamInfo<AwaitingCase>& info) {
                             return std::string(info.param.what);
                         });

// --- Quitting the app -----------------------------------------------------------------------------------------

TEST_F(PlayersTest, QuittingAsMasterHidesTheRoomOnlyWhenNobodyElseIsInIt) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    OpenRoom({&ana, &ben});
    StartOnline(cy);
    // Cy stays in the lobby as an observer: its cached room list shows whether the room is still
    // on offer. It must list the room before anyone quits.
    ASSERT_TRUE(RunUntil([&] { return InLobby(cy) && cy.lobby->CachedRooms().size() == 1; }));

    As(ana, [&] { ana.lobby->CleanupForAppExit(false); });
    EXPECT_EQ(Paused("AppQuit"), 1);
    // Ben is still in the room, so Ana's quitting may not close it. The checks on Ben's room and
    // Cy's list confirm the same from outside.
    EXPECT_EQ(CountLines("[MatchMaking] Last human quitting - closing and hiding the room"), 0);
    Frames(5);
    ASSERT_TRUE(ben.rooms->LocalPlayer()->IsMasterClient);
    EXPECT_TRUE(ben.rooms->CurrentRoom()->IsOpen());
    EXPECT_TRUE(ben.rooms->CurrentRoom()->IsVisible());
    EXPECT_EQ(cy.lobby->CachedRooms().size(), 1u) << "still listed";

    As(ben, [&] { ben.lobby->CleanupForAppExit(false); });
    // The log is not cleared in between, so this 1 comes from Ben, the last to go.
    EXPECT_EQ(CountLines("[MatchMaking] Last human quitting - closing and hiding the room"), 1);
    EXPECT_TRUE(RunUntil([&] { return cy.lobby->CachedRooms().empty(); }));
    // A repeated call must do nothing. The count stays at 2, one pause for Ana and one for Ben; a
    // second clean-up would make it 3.
    As(ben, [&] { ben.lobby->CleanupForAppExit(false); });
    EXPECT_EQ(Paused("AppQuit"), 2) << "the clean-up runs once";
}

// --- A completed kick hold ------------------------------------------------------------------------------------

TEST_F(PlayersTest, ACompletedKickHoldOnASeatRowRemovesThePlayerWhoSeesTheKickMessageInTheLobby) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom({&ana, &ben});
    Frames(40);  // the joined message is over
    PlayerListItem* row = nullptr;
    // The row is found by seat number, not by its place in the list, so the order of the rows does
    // not matter.
    for (PlayerListItem* item : ana.lobbyScene.playersInRoomList->GetComponentsInChildren<PlayerListItem>()) {
        if (item->LogicalPlayerId() == 2) row = item;
    }
    ASSERT_NE(row, nullptr);
    As(ana, [&] {
        kelvo::platform::ui::PointerEventData data;
        // The press is never released, so the hold goes on through the frames that follow.
        row->OnPointerDown(data);
    });
    // 5.7 seconds at ten frames a second, a little more than the 5.5 the hold takes.
    Frames(57);  // 0.5 s, then the 5 s countdown
    // A kicked player gets no probation: the seat is a plain bot at once, without a mark for Ben.
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:bot 4:bot");
    ASSERT_TRUE(RunUntil([&] { return ben.BannerShows("Ana has kicked you out of Nelpi"); }));
    EXPECT_TRUE(InLobby(ben));
}

TEST_F(PlayersTest, OnTheTableAHoldOnAnotherPlayersSeatBarKicksIt) {
    LobbyClient& ana = AddClient("acct-1", "Ana", true, true);
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom({&ana, &ben});
    StartMatch(ana, {&ana, &ben});
    Frames(3);
    GameTable::PlayerIndicatorsController* bars = ana.table->indicators.Get();
    ASSERT_NE(bars, nullptr);
    // Looked up inside Read so that the bar is found in the context of Ana's client.
    auto* bar = Read(ana, [&] { return bars->GetBarForPlayer(2, 1); });
    ASSERT_NE(bar, nullptr);
    // The bar keeps its handler under a more general type. The cast checks that it is the same
    // kind of control the seat rows use and gives access to the press.
    auto* handler = dynamic_cast<HoldToKickHandler*>(bar->kickHandler.Get());
    ASSERT_NE(handler, nullptr) << "the lobby gives the seat bars their kick handlers";
    As(ana, [&] {
        kelvo::platform::ui::PointerEventData data;
        handler->OnPointerDown(data);
    });
    // The same hold time as on a seat row, and the result must be the same: a plain bot on seat 2
    // and the kick message for Ben.
    Frames(57);
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:bot 4:bot");
    ASSERT_TRUE(RunUntil([&] { return ben.BannerShows("Ana has kicked you out of Nelpi"); }));
}

}  // namespace
}  // namespace kelvo_ui::testing
