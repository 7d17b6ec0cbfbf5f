// The lobby's room list: in full once, then only what changed, with the lobby-visible properties.
#include <gtest/gtest.h>

#include "rooms_test_support.h"

namespace kelvo::platform::testing {
namespace {

RoomOptions TableOptions() {
    RoomOptions options;
    options.CustomRoomProperties = {{"GameData", RoomValue("")}, {"EmptySeats", RoomValue(4)},
                                    {"ScoreLimit", RoomValue(600)}};
    options.CustomRoomPropertiesForLobby = {"EmptySeats", "GameData", "TurnTimerSeconds"};
    return options;
}

TEST_P(RoomsTest, TheLobbyListsEveryRoomOnceThenOnlyTheChanges) {
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha", TableOptions());
    TestPlayer browser = SignedIn("acct-9", "Zoe");

    ASSERT_TRUE(browser->JoinLobby());
    EXPECT_FALSE(browser->InLobby()) << "in the lobby only once the service says so";
    EXPECT_EQ(browser.ServiceAndTake(), (Lines{"JoinedLobby", "RoomList Alpha(1/4){EmptySeats=4, GameData=}"}));
    EXPECT_TRUE(browser->InLobby());

    TestPlayer guest = InRoom("acct-2", "Ben", "Alpha");
    EXPECT_EQ(browser.ServiceAndTake(), (Lines{"RoomList Alpha(2/4){EmptySeats=4, GameData=}"}));

    // A write that touches a listed key is listed; one that touches only unlisted keys is not.
    ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties({{"GameData", RoomValue("Phase:1")}, {"ScoreLimit", RoomValue(900)}}));
    ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties({{"ScoreLimit", RoomValue(1000)}}));
    EXPECT_EQ(browser.ServiceAndTake(), (Lines{"RoomList Alpha(2/4){EmptySeats=4, GameData=Phase:1}"}));

    // Hiding a room takes it off the list; showing it again brings it back, closed rooms stay listed.
    ASSERT_TRUE(host->CurrentRoom()->SetIsOpen(false));
    ASSERT_TRUE(host->CurrentRoom()->SetIsVisible(false));
    TestPlayer other = InRoom("acct-3", "Cy", "Beta");
    ASSERT_TRUE(host->CurrentRoom()->SetIsVisible(true));
    EXPECT_EQ(browser.ServiceAndTake(), (Lines{"RoomList Alpha(2/4 closed){EmptySeats=4, GameData=Phase:1}",
                                               "RoomList Alpha-removed(2/4 closed){}", "RoomList Beta(1/4){}",
                                               "RoomList Alpha(2/4 closed){EmptySeats=4, GameData=Phase:1}"}));

    // The last member's leave deletes the room.
    ASSERT_TRUE(guest->LeaveRoom());
    Settle();
    ASSERT_TRUE(host->LeaveRoom());
    EXPECT_EQ(browser.ServiceAndTake(),
              (Lines{"RoomList Alpha(1/4 closed){EmptySeats=4, GameData=Phase:1}", "RoomList Alpha-removed(0/4 closed){}"}));
    EXPECT_FALSE(service_->HasRoom("Alpha"));

    // A client that left the lobby, or went into a room, hears no more of it.
    ASSERT_TRUE(browser->LeaveLobby());
    EXPECT_EQ(browser.ServiceAndTake(), (Lines{"LeftLobby"}));
    TestPlayer late = InRoom("acct-4", "Dan", "Gamma");
    EXPECT_EQ(browser.ServiceAndTake(), Lines{});
}

// Goes to the lobby from both callbacks that follow a leave, as the lobby page does.
class BackToLobby final : public IRoomsCallbacks {
public:
    explicit BackToLobby(IRoomsServiceClient& client) : client_(client) {}
    void OnLeftRoom() override { joined.push_back(client_.JoinLobby()); }
    void OnConnectedToMaster() override { joined.push_back(client_.JoinLobby()); }
    std::vector<bool> joined;

private:
    IRoomsServiceClient& client_;
};

TEST_P(RoomsTest, AfterLeavingARoomTheLobbyListsInFullAgain) {
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    TestPlayer second = InRoom("acct-2", "Ben", "Beta");
    TestPlayer browser = InRoom("acct-9", "Zoe", "Gamma");
    BackToLobby lobbyPage(*browser.Rooms);
    browser->AddCallbackTarget(&lobbyPage);

    ASSERT_TRUE(browser->LeaveRoom());
    EXPECT_FALSE(browser->InRoom());
    EXPECT_EQ(browser.ServiceAndTake(), (Lines{"LeftRoom", "ConnectedToMaster"}));
    EXPECT_EQ(lobbyPage.joined, (std::vector<bool>{true, false})) << "the second request finds one under way";
    EXPECT_EQ(browser->State(), RoomsClientState::JoiningLobby);
    EXPECT_EQ(browser.ServiceAndTake(), (Lines{"JoinedLobby", "RoomList Alpha(1/4){} Beta(1/4){}"}));
    EXPECT_FALSE(service_->HasRoom("Gamma"));
}

}  // namespace
}  // namespace kelvo::platform::testing
