// A joined room's life on the in-process rooms service: leaving it (the last human closes and hides it),
// disconnecting on purpose from it, the master sent to the background, the pause text held back while a
// queued message shows, and a client whose page lags behind the match brought back to the table.
#include "lobby_fixture.h"

namespace kelvo_ui::testing {
namespace {

using JoinState = MatchMaking::JoinState;

class RoomLifeTest : public LobbyTest {
protected:
    // Ana in the persistent room "Nelpi" (one human may start there), Ben in the lobby or seated too.
    void OpenRoom(LobbyClient& ana, LobbyClient* ben) {
        StartOnline(ana);
        if (ben) StartOnline(*ben);
        ASSERT_TRUE(RunUntil([&] { return InLobby(ana) && (!ben || InLobby(*ben)); }));
        As(ana, [&] { ana.lobby->JoinOrCreatePersistentRoom("Nelpi"); });
        ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage(); }));
        if (!ben) return;
        As(*ben, [&] { ben->lobby->JoinOrCreatePersistentRoom("Nelpi"); });
        ASSERT_TRUE(RunUntil([&] { return ben->lobby->CurrentJoinState() == JoinState::AssignedToSeat; }));
    }
};

TEST_F(RoomLifeTest, TheLastHumanLeavingClosesAndHidesTheRoomAndComesBackToTheLobby) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom(ana, nullptr);
    StartOnline(ben);
    ASSERT_TRUE(RunUntil([&] { return InLobby(ben) && ben.lobby->CachedRooms().size() == 1; }));

    As(ana, [&] { ana.lobby->QuitGameAndLeaveRoom(); });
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
    EXPECT_TRUE(ana.lobby->CachedRooms().empty());
    ASSERT_TRUE(RunUntil([&] { return !ana.rooms->IsConnected() && !ana.lobby->networkKelvo(); }));
    Frames(2);
    EXPECT_EQ(CountLines("[MatchMaking] [Disconnect] Intentional disconnect complete"), 1);
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 0);
    EXPECT_TRUE(ben.rooms->InRoom());
}

TEST_F(RoomLifeTest, OnlyTheMasterPausesTheMatchWhenTheAppGoesToTheBackground) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    OpenRoom(ana, &ben);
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
    As(ana, [&] { ana.lobby->networkKelvo()->SendGameDataInternal("AMove"); });
    Frames(2);
    EXPECT_TRUE(ben.OnTable());
    EXPECT_EQ(ben.navigation.Count("OnOnlineGameStarted"), 2);
}

}  // namespace
}  // namespace kelvo_ui::testing
