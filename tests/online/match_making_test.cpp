// The lobby object on its own rules and failures: the disconnect causes and their messages, the refused
// creations told apart, the kick message's fall-backs, the connect time-out that does not cancel the
// attempt, a missing account state, an unexpected disconnect that keeps the room cache, and the new-table
// row that refuses a nickname the lobby would never list.
#include "lobby_fixture.h"
#include "online/room_settings_controller.h"
#include "platform/rooms/rooms_error_codes.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::RoomsDisconnectCause;
using kelvo_game_logic::KickReason;

TEST(MatchMakingRulesTest, EachDisconnectCauseHasItsMessage) {
    // Several causes share one message, such as the three authentication failures. None and a
    // disconnect the client asked for have no text of their own and give the generic one.
    const std::pair<RoomsDisconnectCause, MessageKey> cases[] = {
        {RoomsDisconnectCause::ExceptionOnConnect, MessageKey::Disconnect_ConnectionError},
        {RoomsDisconnectCause::Exception, MessageKey::Disconnect_ConnectionError},
        {RoomsDisconnectCause::ServerTimeout, MessageKey::Disconnect_Timeout},
        {RoomsDisconnectCause::ClientTimeout, MessageKey::Disconnect_Timeout},
        {RoomsDisconnectCause::DisconnectByServerLogic, MessageKey::Disconnect_ByServer},
        {RoomsDisconnectCause::DisconnectByServerReasonUnknown, MessageKey::Disconnect_ByServer},
        {RoomsDisconnectCause::InvalidAuthentication, MessageKey::Disconnect_AuthFailed},
        {RoomsDisconnectCause::CustomAuthenticationFailed, MessageKey::Disconnect_AuthFailed},
        {RoomsDisconnectCause::AuthenticationTicketExpired, MessageKey::Disconnect_AuthFailed},
        {RoomsDisconnectCause::MaxCcuReached, MessageKey::Disconnect_ServerFull},
        {RoomsDisconnectCause::InvalidRegion, MessageKey::Disconnect_InvalidRegion},
        {RoomsDisconnectCause::None, MessageKey::Disconnect_Generic},
        {RoomsDisconnectCause::DisconnectByClientLogic, MessageKey::Disconnect_Generic},
    };
    for (const auto& [cause, key] : cases) {
        EXPECT_EQ(MatchMaking::DisconnectMessageKey(cause), key) << kelvo::platform::ToString(cause);
    }
}

TEST(MatchMakingRulesTest, ATakenNameIsToldByItsCodeOrItsWordsInTheirCase) {
    // Either sign is enough: the name-taken code with an empty message, or another code whose
    // message has the right words. The words are matched with their case, so "EXISTS" does not
    // count.
    const struct {
        int code;
        const char* message;
        bool taken;
    } cases[] = {
        {kelvo::platform::RoomsErrorCodes::NameTaken, "", true},
        {1, "A game with the same name already exists", true},
        {1, "Room exists", true},
        {1, "Room Already there", false},
        {1, "EXISTS", false},
        {kelvo::platform::RoomsErrorCodes::RoomFull, "Room full", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchMaking::IsNameTakenFailure(c.code, c.message), c.taken) << c.message;
}

// Adds nothing to the shared fixture; the separate name groups the tests that need running
// clients.
class MatchMakingTest : public LobbyTest {};

TEST_F(MatchMakingTest, TheKickMessageFillsInTheHostAndTheRoomWhenTheirNamesAreMissing) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    StartOnline(ana);
    ASSERT_TRUE(RunUntil([&] { return InLobby(ana); }));
    // An empty string stands for a missing name. The time-out reason has a fixed text that
    // mentions neither the kicker nor the room.
    const struct {
        std::string kicker, room;
        KickReason reason;
        std::string shown;
    } cases[] = {
        {"", "", KickReason::ManualKick, "Host has kicked you out of the room"},
        {"Bo<b>b", "Alpha", KickReason::ManualKick, "Bo<b>b has kicked you out of Alpha"},
        {"Bob", "", KickReason::TurnTimeout, "You were removed from the room for taking too long"},
    };
    for (const auto& c : cases) {
        As(ana, [&] {
            // The kick is stored first and shown when the lobby opens, so the order of these two
            // calls matters.
            ana.lobby->SetKickedState(c.kicker, c.room, c.reason);
            ana.lobby->ShowLobby();
        });
        // Tags are stripped from the whole banner, yet the "<b>" in the kicker's name is still
        // there: it was shown as plain text and not taken as markup.
        EXPECT_EQ(kelvo::platform::ui::RichText::StripTags(ana.BannerText()), c.shown);
        // Showing the message uses up the kicked state, so the next case starts without it.
        EXPECT_FALSE(ana.lobby->WasKickedFromRoom());
        // A frame is a tenth of a second here, so 51 frames go just past the 5 seconds.
        Frames(51);
        EXPECT_FALSE(ana.banner->IsVisible()) << "cleared after 5 s";
    }
}

TEST_F(MatchMakingTest, TheConnectTimeOutReturnsToTheMenuWithoutCancellingTheAttempt) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    // Shared with the hook below, which keeps its own reference, so the test can flip the switch
    // while the hook is installed.
    auto stalled = std::make_shared<bool>(true);
    // Takes over how the clients are serviced. While the switch is on, no client handles network
    // traffic, so the connection gets no answer although time goes on.
    stage.run = [this, stalled](host::Scene& scene) {
        for (auto& client : clients) {
            if (client->scene == &scene && !*stalled) client->rooms->Service();
        }
    };
    StartOnline(ana);
    EXPECT_TRUE(ana.BannerShows("Connecting to game server..."));
    EXPECT_TRUE(ana.banner->IsProcessing());
    // The lobby check comes first: after 10 s nothing shows and the client is not connected.
    Frames(99);
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 0);
    // Frame 101 is the first check past 10 seconds; at frame 99 nothing had happened yet.
    Frames(2);
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 1);
    EXPECT_TRUE(ana.BannerShows("Connection lost, returning to main menu"));
    // The first return leaves the connecting state on, which is why the connect time-out can still
    // fire later.
    EXPECT_TRUE(ana.lobby->IsConnecting());
    // 101 + 48 = 149 frames, just short of 15 seconds; the two frames after that cross it and
    // bring the second return with its own message.
    Frames(48);
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 1);
    Frames(2);
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 2);
    EXPECT_TRUE(ana.BannerShows("Can't connect to online services. Please check your internet connection."));
    EXPECT_FALSE(ana.lobby->IsConnecting());
    // The attempt itself was not cancelled: once answered it reaches the lobby.
    *stalled = false;
    ASSERT_TRUE(RunUntil([&] { return InLobby(ana); }));
    // The late success sends nobody back to the menu again, so the count stays at the two returns
    // from the time-outs.
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 2);
}

TEST_F(MatchMakingTest, WithoutAnAccountStateTheConnectionGoesWithoutAuthenticationAndIsRefused) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    // Has to happen before the client starts, because the account state is looked up while
    // connecting.
    ana.auth.reset();
    StartOnline(ana);
    EXPECT_TRUE(log.Contains("[MatchMaking] AuthRuntime.State is NULL! Cannot apply authentication."));
    // The refusal comes back from the server some frames later, so the test waits for the return
    // to the menu.
    ASSERT_TRUE(RunUntil([&] { return ana.navigation.Count("ReturnToMainMenu") == 1; }));
    EXPECT_TRUE(ana.BannerShows("Authentication failed. Please sign in again."));
}

TEST_F(MatchMakingTest, AnUnexpectedDisconnectResetsTheMatchAndKeepsTheRoomCache) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    StartOnline(ana);
    StartOnline(ben);
    ASSERT_TRUE(RunUntil([&] { return InLobby(ana) && InLobby(ben); }));
    As(ana, [&] { ana.lobby->JoinOrCreatePersistentRoom("Nelpi"); });
    // Both conditions are needed: Ana must hold a running room for the reset to have something to
    // clear, and Ben's cache must have received that room before he drops.
    ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage() && !ben.lobby->CachedRooms().empty(); }));
    // Makes the later check for zero seats meaningful by showing that there were seats before.
    EXPECT_NE(Read(ana, [] { return GameData::PlayerAssignments().size(); }), 0u);

    // Ben's connection goes first, so no later update of the lobby reaches his cache.
    As(ben, [&] {
        // The cast is to a reference, so a client of another type would throw here instead of
        // skipping the simulated loss.
        dynamic_cast<kelvo::platform::InProcessRoomsClient&>(*ben.rooms)
            .SimulateConnectionLoss(RoomsDisconnectCause::ServerTimeout);
    });
    As(ana, [&] {
        dynamic_cast<kelvo::platform::InProcessRoomsClient&>(*ana.rooms)
            .SimulateConnectionLoss(RoomsDisconnectCause::ClientTimeout);
    });
    Frames(2);
    EXPECT_TRUE(ana.BannerShows("Connection timed out. Please check your internet connection and try again."));
    EXPECT_EQ(ana.navigation.Count("ReturnToMainMenu"), 1);
    // The game object, the seats and the join state are all cleared for the player who was in the
    // room.
    EXPECT_EQ(ana.lobby->networkKelvo(), nullptr);
    EXPECT_EQ(Read(ana, [] { return GameData::PlayerAssignments().size(); }), 0u);
    EXPECT_EQ(ana.lobby->CurrentJoinState(), MatchMaking::JoinState::None);
    EXPECT_EQ(ben.lobby->CachedRooms().size(), 1u) << "the cache stays after an unexpected disconnect";
}

TEST_F(MatchMakingTest, TheNewTableRowRefusesANicknameTheLobbyWouldNeverList) {
    // "dravok" is the first persistent name in another case: a room under it would show in no row.
    for (const bool withPanel : {true, false}) {
        // Both passes add a client to the same fixture, so each needs its own account id; the
        // nickname is the same because it becomes the room name.
        LobbyClient& ana = AddClient(withPanel ? "acct-1" : "acct-2", "dravok", withPanel);
        StartOnline(ana);
        ASSERT_TRUE(RunUntil([&] { return InLobby(ana); }));
        As(ana, [&] { ana.lobby->CreateRoomWithDefaults(); });
        Frames(2);
        EXPECT_FALSE(ana.rooms->InRoom());
        const std::string refused = "This room name is not available. Please choose a different one.";
        // The refusal appears where the player can act on it: in the settings panel when the lobby
        // has one, otherwise in the banner.
        if (withPanel) {
            RoomSettingsController* panel = ana.lobbyScene.settingsPanel;
            EXPECT_TRUE(panel->GetGameObject()->ActiveInHierarchy());
            EXPECT_EQ(panel->errorText->GetText(), refused);
        } else {
            EXPECT_TRUE(ana.BannerShows(refused));
        }
    }
}

}  // namespace
}  // namespace kelvo_ui::testing
