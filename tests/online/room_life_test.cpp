// A joined room's life on the in-process rooms service: leaving it (the last human closes and hides it),
// disconnecting on purpose from it, the master sent to the background, the pause text held back while a
// queued message shows, and a client whose page lags behind the match brought back to the table.
#include "lobby_fixture.h"
#include "online/player_list_item.h"

namespace kelvo_ui::testing {
namespace {

using JoinState = MatchMaking::JoinState;

class RoomLifeTest : public LobbyTest {
protected:
    // Ana in the persistent room "Nelpi" (one human may start there), Ben in the lobby or seated too.
    void OpenRoom(LobbyClient& ana, LobbyClient* ben) {
        // The ASSERTs in this helper return from the helper alone, so a failed step is recorded
        // but the calling test still runs on from its next line.
        StartOnline(ana);
        if (ben) StartOnline(*ben);
        // Whoever should be in the lobby must have arrived before Ana opens the room, because
        // joining is asked of the lobby object.
        ASSERT_TRUE(RunUntil([&] { return InLobby(ana) && (!ben || InLobby(*ben)); }));
        As(ana, [&] { ana.lobby->JoinOrCreatePersistentRoom("Nelpi"); });
        ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage(); }));
        if (!ben) return;
        // Ben joins by the same name after Ana is on the room page, so he finds her room and she
        // stays its master in seat 1. The probation and background tests depend on that order.
        As(*ben, [&] { ben->lobby->JoinOrCreatePersistentRoom("Nelpi"); });
        // This waits for the seat and not just for the room, because the tests go on to use Ben as
        // seat 2 at once.
        ASSERT_TRUE(RunUntil([&] { return ben->lobby->CurrentJoinState() == JoinState::AssignedToSeat; }));
    }
};

TEST_F(RoomLifeTest, TheLastHumanLeavingClosesAndHidesTheRoomAndComesBackToTheLobby) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom(ana, nullptr);
    StartOnline(ben);
    // Ben has to see the room listed first. Otherwise the wait for an empty list at the end would
    // hold from the start and prove nothing about hiding.
    ASSERT_TRUE(RunUntil([&] { return InLobby(ben) && ben.lobby->CachedRooms().size() == 1; }));

    As(ana, [&] { ana.lobby->QuitGameAndLeaveRoom(); });
    // No RunUntil stands between the leave and the next three checks: the closing, the dropped
    // network object and the emptied seats belong to the call itself, while the way back to the
    // lobby takes frames.
    EXPECT_EQ(CountLines("[MatchMaking] Last human leaving - closing and hiding the room"), 1);
    EXPECT_EQ(ana.lobby->networkKelvo(), nullptr);
    EXPECT_EQ(Read(ana, [] { return GameData::PlayerAssignments().size(); }), 0u);
    ASSERT_TRUE(RunUntil([&] { return InLobby(ana); }));
    EXPECT_EQ(ana.lobby->CurrentJoinState(), JoinState::None);
    EXPECT_EQ(ana.navigation.Count("OnEnteredLobby"), 3) << "signed in, left, joined the lobby again";
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 0);
    ASSERT_TRUE(RunUntil([&] { return ben.lobby->CachedRooms().empty(); }));
}

TEST_F(RoomLifeTest, AnIntentionalDisconnectFromARoomPausesLeavesAndDisconnectsQuietly) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom(ana, &ben);
    As(ana, [&] { ana.lobby->DisconnectIntentionally(); });
    EXPECT_EQ(CountLines("[PauseGame] Completed with reason: Disconnecting"), 1);
    EXPECT_EQ(CountLines("[MatchMaking] Last human leaving - closing and hiding the room"), 0) << "Ben is still there";
    // The room cache is emptied by the call itself, before the connection is seen to be down.
    EXPECT_TRUE(ana.lobby->CachedRooms().empty());
    ASSERT_TRUE(RunUntil([&] { return !ana.rooms->IsConnected() && !ana.lobby->networkKelvo(); }));
    // Two further frames run before the counts, so a second completion line or a late return to
    // the main menu would be caught.
    Frames(2);
    EXPECT_EQ(CountLines("[MatchMaking] [Disconnect] Intentional disconnect complete"), 1);
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 0);
    EXPECT_TRUE(ben.rooms->InRoom());
}

TEST_F(RoomLifeTest, OnlyTheMasterPausesTheMatchWhenTheAppGoesToTheBackground) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom(ana, &ben);
    // The pause goes to the host and not to one client, so a single line in the log covers both:
    // two lines would mean that Ben had paused the match as well. Coming back to the foreground
    // must not add one either.
    host->SetPaused(true);
    host->SetPaused(false);
    EXPECT_EQ(CountLines("[PauseGame] Completed with reason: AppBackgrounded"), 1);
}

TEST_F(RoomLifeTest, ThePauseTextWaitsWhileAQueuedMessageShowsAndReturnsWhenTheQueueRunsEmpty) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom(ana, &ben);
    // Ben's arrival queued "Ben joined" for 3 s on Ana's banner.
    EXPECT_TRUE(ana.BannerShows("Ben joined")) << ana.BannerText();
    As(ana, [&] { ana.lobby->ShowPauseMessage(ana.lobby->BuildPauseStatusMessage()); });
    EXPECT_TRUE(ana.BannerShows("Ben joined"));
    EXPECT_EQ(CountContaining("[MatchMaking] Deferring pause message (MessageQueue is showing): "), 1);
    // A frame is a tenth of a second here, so 31 frames are 3.1 s, just past the 3 s of the queued
    // message.
    Frames(31);
    EXPECT_TRUE(ana.BannerShows("Ready to start the game")) << ana.BannerText();
    EXPECT_EQ(CountLines("[MatchMaking] Restored pause message after queue empty: Ready to start the game"), 1);
}

TEST_F(RoomLifeTest, AClientOnTheRoomPageWhileTheMatchRunsIsBroughtToTheTable) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom(ana, &ben);
    As(ana, [&] { ana.lobbyScene.startButton->onClick.Invoke(); });
    ASSERT_TRUE(RunUntil([&] { return ana.OnTable() && ben.OnTable(); }));
    // Ben's page falls behind: the room page shows while the match runs and no pause flag changes.
    As(ben, [&] { ben.lobby->ShowRoom(); });
    ASSERT_TRUE(ben.OnRoomPage());
    // Ana sends the match data again without a card being played. That update is what lets Ben's
    // client notice that its page does not fit the running match.
    As(ana, [&] { ana.lobby->networkKelvo()->SendGameDataInternal("AMove"); });
    Frames(2);
    EXPECT_TRUE(ben.OnTable());
    // One start came with the match itself, the second with being brought back from the room page.
    EXPECT_EQ(ben.navigation.Count("OnOnlineGameStarted"), 2);
}

TEST_F(RoomLifeTest, AProbationTimerIsTheMastersAndEndsByCancelOrByExpiringTheSeat) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom(ana, &ben);
    const int benActor = ben.rooms->LocalPlayer()->ActorNumber;
    As(ben, [&] { ben.lobby->StartProbationTimer(2); });
    EXPECT_FALSE(ben.lobby->HasProbationTimer(2)) << "only the master times probations";

    As(ana, [&] {
        // The call takes the actor number in the room and gives back the seat, here 2, and the
        // timers are keyed by that seat. Mixing up the two numbers would time the wrong player.
        EXPECT_EQ(ana.lobby->networkKelvo()->StartProbationForPlayer(benActor), 2);
        ana.lobby->StartProbationTimer(2);
    });
    EXPECT_TRUE(ana.lobby->HasProbationTimer(2));
    As(ana, [&] { ana.lobby->CancelProbationTimer(2); });
    EXPECT_FALSE(ana.lobby->HasProbationTimer(2));
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer cancelled for seat 2"), 1);

    As(ana, [&] { ana.lobby->StartProbationTimer(2); });
    // Twenty frames are 2 s.
    Frames(20);
    // The seat row counts down once a second from the probation's start.
    const auto rows = ana.lobbyScene.playersInRoomList->GetComponentsInChildren<PlayerListItem>();
    // There is one row per seat, bots included, in seat order, so index 1 is seat 2.
    ASSERT_EQ(rows.size(), 4u);
    const std::string shown = rows[1]->playerNameText->GetText();
    // The count runs down from 60, so 58 is left after 2 s. The row changes once a second, and 59
    // still shows if its second step has not come yet.
    EXPECT_TRUE(shown == "Ben (58)" || shown == "Ben (59)") << shown << " after 2 s on both clocks";
    // Another 600 frames are 60 s, more than the 58 s left, so the timer must have run out. The
    // seat then goes to a bot.
    Frames(600);
    EXPECT_FALSE(ana.lobby->HasProbationTimer(2));
    EXPECT_EQ(CountLines("[MatchMaking] [Probation] Timer expired for seat 2"), 1);
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:bot 4:bot");
}

TEST_F(RoomLifeTest, StartingANewMatchMergesThePendingPlayersAndAnnouncesThemInSeatOrder) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    OpenRoom(ana, nullptr);
    // Dan in seat 4 is put in before Cy in seat 3, so an announcement in order of arrival would
    // name Dan first and fail the check below.
    WaitForSeat(ana, 4, 8, "Dan");
    WaitForSeat(ana, 3, 7, "Cy");
    // Clearing the log leaves just the messages that the start itself queues.
    log.Clear();
    As(ana, [&] { ana.lobbyScene.startButton->onClick.Invoke(); });
    EXPECT_EQ(EnqueuedTexts("Pending_PlayerAdded"),
              (std::vector<std::string>{"text: Cy joined the game)", "text: Dan joined the game)"}));
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:Cy 4:Dan");
}

TEST_F(RoomLifeTest, BesideTheTableScreenTheLobbyHandsOverToTheTableAndBack) {
    LobbyClient& ana = AddClient("acct-1", "Ana", true, true);
    StartOnline(ana);
    ASSERT_TRUE(RunUntil([&] { return InLobby(ana); }));
    EXPECT_FALSE(ana.Showing(ana.gameCanvas));
    As(ana, [&] { ana.lobby->JoinOrCreatePersistentRoom("Dravok"); });
    ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage(); }));
    EXPECT_FALSE(ana.Showing(ana.gameCanvas));
    As(ana, [&] { ana.lobbyScene.startButton->onClick.Invoke(); });
    ASSERT_TRUE(RunUntil([&] { return ana.OnTable(); }));
    EXPECT_TRUE(ana.table->HasGameplayEventFeed());
    EXPECT_EQ(ana.navigation.Count("OnOnlineGameStarted"), 1);
    // Three seconds of play show that the table stays up and is not just passed through.
    Frames(30);
    EXPECT_TRUE(ana.OnTable()) << "the match runs on the table screen";

    As(ana, [&] { ana.lobby->QuitGameAndLeaveRoom(); });
    ASSERT_TRUE(RunUntil([&] { return InLobby(ana); }));
    EXPECT_FALSE(ana.Showing(ana.gameCanvas));
}

}  // namespace
}  // namespace kelvo_ui::testing
