// The online flow end to end: app clients, each with its own lobby, table and rooms client, sign in to the
// rooms service, list, create and join rooms from the lobby's rows and the settings panel, wait for their
// seats, play a whole match through the rooms server, and meet the lobby's failures: a taken name, a
// failed join, a kick, a late join while a deal is played, and a joiner the master could not seat.
#include <algorithm>
#include <map>

#include "game_model/room_seating_logic.h"
#include "lobby_fixture.h"
#include "online/player_list_item.h"
#include "online/room_settings_controller.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/rich_text.h"

namespace kelvo_ui::testing {
namespace {

using kelvo_game_logic::KickReason;
using kelvo_game_logic::NetworkKelvo;
using JoinState = MatchMaking::JoinState;

class OnlineLobbyTest : public LobbyTest {
protected:
    // The room created from the settings panel of the lobby's new-table row.
    void CreateFromPanel(LobbyClient& player, const std::string& name) {
        RoomListItem* newTable = FindRow(player, RowKind::NewTable);
        ASSERT_NE(newTable, nullptr);
        As(player, [&] { newTable->OnSettingsClicked(); });
        RoomSettingsController* panel = player.lobbyScene.settingsPanel;
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->GetGameObject()->ActiveInHierarchy());
        As(player, [&] {
            panel->roomNameInput->SetText(name);
            panel->OnCreateRoomClicked();
        });
    }

    enum class RowKind { NewTable, Named };
    RoomListItem* FindRow(LobbyClient& player, RowKind kind, const std::string& name = {}) {
        // The new-table row stands after the two persistent rows.
        const auto rows = player.LobbyRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (kind == RowKind::NewTable && i == 2) return rows[i];
            if (kind == RowKind::Named && i != 2 && rows[i]->RoomName() == name) return rows[i];
        }
        return nullptr;
    }

    // Ana's room "Alpha" from her settings panel and Ben seated in it from his lobby row; with
    // `untilStartable`, until Ana may also start the match.
    void SeatInAlpha(LobbyClient& ana, LobbyClient& ben, bool untilStartable = false) {
        CreateFromPanel(ana, "Alpha");
        ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage() && FindRow(ben, RowKind::Named, "Alpha"); }));
        PressRow(ben, "Alpha");
        ASSERT_TRUE(RunUntil([&] {
            return JoinStateOf(ben) == JoinState::AssignedToSeat && (!untilStartable || StartInteractable(ana));
        }));
    }

    void PressRow(LobbyClient& player, const std::string& name) {
        RoomListItem* row = FindRow(player, RowKind::Named, name);
        ASSERT_NE(row, nullptr) << name;
        As(player, [&] { row->OnJoinButtonClicked(); });
    }

    JoinState JoinStateOf(LobbyClient& player) { return player.lobby->CurrentJoinState(); }


    std::string StartLabel(LobbyClient& player) {
        auto* label =
            player.lobbyScene.startButton->GetGameObject()->GetComponentInChildren<kelvo::platform::ui::Text>(true);
        return label ? label->GetText() : std::string();
    }

    bool StartInteractable(LobbyClient& player) {
        auto* start = player.lobbyScene.startButton;
        return start && start->Interactable();
    }

    int ActorOf(LobbyClient& player) {
        return player.rooms->LocalPlayer() ? player.rooms->LocalPlayer()->ActorNumber : 0;
    }
};

// --- A whole match through the rooms server ------------------------------------------------------------------

TEST_F(OnlineLobbyTest, FourClientsMeetInTheLobbyTakeTheirSeatsAndPlayAWholeMatchThroughTheServer) {
    UseServer();
    PlayerSettings::Default().ScoreLimit = 400;
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    LobbyClient& dan = AddClient("acct-4", "Dan");
    SignIn({&ana, &ben, &cy, &dan});
    EXPECT_EQ(RowNames(ben), (std::vector<std::string>{"Dravok", "Nelpi", "+"}));

    CreateFromPanel(ana, "Ana's table");
    ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage(); }));
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:bot 4:bot");
    // What the room was made with: the panel's timer and limit, the saved bot level, the lobby keys in
    // their order, and one game id from the creating master.
    kelvo::platform::IJoinedRoom& room = *ana.rooms->CurrentRoom();
    ASSERT_TRUE(RunUntil([&] { return room.CustomProperties().count("game_id") > 0; }));
    EXPECT_EQ(room.MaxPlayers(), 4);
    EXPECT_TRUE(room.IsOpen() && room.IsVisible());
    EXPECT_EQ(room.PropertiesListedInLobby(),
              (std::vector<std::string>{"EmptySeats", "GameData", "OccupiedSeats", "TurnTimerSeconds"}));
    EXPECT_EQ(room.CustomProperties().at("TurnTimerSeconds"), RoomValue(60));
    EXPECT_EQ(room.CustomProperties().at("ScoreLimit"), RoomValue(400));
    EXPECT_EQ(room.CustomProperties().at("BotPerformanceLevel"), RoomValue(0));
    const std::string gameId = *room.CustomProperties().at("game_id").AsText();
    EXPECT_EQ(gameId.size(), 32u);
    EXPECT_EQ(gameId.find_first_not_of("0123456789abcdef"), std::string::npos) << gameId;
    EXPECT_EQ(JoinStateOf(ana), JoinState::None) << "the first player's join state is left as it was";
    EXPECT_EQ(StartLabel(ana), "Start Game");
    EXPECT_FALSE(ana.lobbyScene.newGameButton->Interactable()) << "no match has been played";
    EXPECT_EQ(ana.lobby->ProbationTimerCount(), 0u);
    EXPECT_FALSE(StartInteractable(ana)) << "one human only";
    EXPECT_EQ(ana.navigation.Count("OnEnteredRoom"), 1);

    // The others see the new room below the persistent rows and the new-table row.
    ASSERT_TRUE(RunUntil([&] { return RowNames(cy).size() == 4; }));
    for (LobbyClient* other : {&ben, &cy, &dan}) {
        EXPECT_EQ(RowNames(*other), (std::vector<std::string>{"Dravok", "Nelpi", "+", "Ana's table"}));
    }

    int expectedSeat = 2;
    for (LobbyClient* joiner : {&ben, &cy, &dan}) {
        PressRow(*joiner, "Ana's table");
        ASSERT_TRUE(RunUntil([&] { return JoinStateOf(*joiner) == JoinState::AssignedToSeat && joiner->OnRoomPage(); }))
            << joiner->nickname;
        EXPECT_EQ(Read(*joiner, [&] { return joiner->LocalSeat(); }), expectedSeat++);
        EXPECT_EQ(joiner->navigation.Count("OnEnteredRoom"), 1);
        if (joiner == &ben) {
            ASSERT_TRUE(RunUntil([&] { return StartInteractable(ana); })) << "a second human holds a seat";
        }
        EXPECT_FALSE(StartInteractable(*joiner)) << "only the master starts";
    }
    // Each waited for its seat: the room's state at its join did not name it yet.
    EXPECT_EQ(CountLines("[MatchMaking] Late join: waiting for a seat"), 3);
    Frames(3);
    for (LobbyClient* player : {&ana, &ben, &cy, &dan}) EXPECT_EQ(Seats(*player), "1:Ana 2:Ben 3:Cy 4:Dan");
    EXPECT_EQ(*ben.rooms->CurrentRoom()->CustomProperties().at("game_id").AsText(), gameId);
    EXPECT_TRUE(RunUntil([&] { return !ana.rooms->CurrentRoom()->IsOpen(); })) << "no unlocked bot seat is left";
    EXPECT_EQ(CountLines("[MatchMaking] Applied bot performance: Level 0 (35x350)"), 4) << "at every join";

    // The master's bots play every seat at a small budget.
    As(ana, [&] { kelvo_ai::KelvoBot::ApplyPerformanceSettings(2, 20); });
    As(ana, [&] { ana.lobbyScene.startButton->onClick.Invoke(); });
    // The master's own seat plays on autoplay; the others play scripted moves through their sessions.
    As(ana, [&] { ana.table->CurrentSession()->BotChange(true); });
    ASSERT_TRUE(RunUntil([&] { return ana.OnTable() && ben.OnTable() && cy.OnTable() && dan.OnTable(); }));
    EXPECT_EQ(StartLabel(ana), "Resume Game");

    int lastDeal = Read(ana, [] { return GameData::CurrentDealNumber(); });
    int dealsCompared = 0;
    bool ended = false;
    for (int frame = 0; frame < 40000 && !ended; ++frame) {
        Frame();
        for (LobbyClient* other : {&ben, &cy, &dan}) Decide(*other);
        const auto [deal, phase] =
            Read(ana, [] { return std::pair(GameData::CurrentDealNumber(), GameData::GamePhase()); });
        if (deal != lastDeal) {
            lastDeal = deal;
            const std::string master = Read(ana, [] { return GameData::Serialize(); });
            for (LobbyClient* other : {&ben, &cy, &dan}) {
                EXPECT_EQ(Read(*other, [] { return GameData::Serialize(); }), master)
                    << other->nickname << " deal " << deal;
            }
            ++dealsCompared;
        }
        ended = phase.has_value() && *phase == 0 && dealsCompared > 0 && ana.OnRoomPage();
    }
    ASSERT_TRUE(ended) << "the match reached its end";
    EXPECT_GE(dealsCompared, 2);
    ASSERT_TRUE(RunUntil([&] { return ben.OnRoomPage() && cy.OnRoomPage() && dan.OnRoomPage(); }));
    EXPECT_EQ(StartLabel(ana), "Start Game") << "a new match after the end";
    const auto totals = Read(ana, [] { return GameData::GetMatchTotals(); });
    (void)totals;
    EXPECT_EQ(Read(ben, [] { return GameData::Serialize(); }), Read(ana, [] { return GameData::Serialize(); }));
}

// --- Rows of the lobby --------------------------------------------------------------------------------------------

TEST_F(OnlineLobbyTest, TwoClientsPressingAPersistentRowAtOnceMakeOneRoomWithTwoMembers) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    SignIn({&ana, &ben});
    PressRow(ana, "Dravok");
    PressRow(ben, "Dravok");
    ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage() && ben.OnRoomPage(); }));
    ASSERT_TRUE(ana.rooms->InRoom() && ben.rooms->InRoom());
    EXPECT_EQ(ana.rooms->CurrentRoom()->Name(), "Dravok");
    EXPECT_EQ(ben.rooms->CurrentRoom()->Name(), "Dravok");
    EXPECT_EQ(ana.rooms->CurrentRoom()->PlayerCount(), 2);
    EXPECT_EQ(Seats(ben), "1:Ana 2:Ben 3:bot 4:bot");
    EXPECT_EQ(JoinStateOf(ben), JoinState::AssignedToSeat);
    const auto& properties = ana.rooms->CurrentRoom()->CustomProperties();
    EXPECT_EQ(properties.at("ScoreLimit"), RoomValue(600));
    EXPECT_EQ(properties.at("BotPerformanceLevel"), RoomValue(0));
    // A persistent room needs one human only, and it offers a 60 s timer.
    EXPECT_TRUE(StartInteractable(ana));
    EXPECT_EQ(Read(ben, [&] { return ben.lobby->GetTurnTimerSeconds(); }), 60);
}

TEST_F(OnlineLobbyTest, ATakenNameBringsThePanelBackWithItsError) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    SignIn({&ana, &ben});
    CreateFromPanel(ana, "Alpha");
    ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage(); }));
    CreateFromPanel(ben, "Alpha");
    ASSERT_TRUE(RunUntil([&] { return ben.lobbyScene.settingsPanel->GetGameObject()->ActiveInHierarchy(); }));
    EXPECT_EQ(ben.lobbyScene.settingsPanel->errorText->GetText(),
              "A room with this name already exists. Please choose a different name.");
    EXPECT_FALSE(ben.banner->IsVisible()) << "the banner is cleared";
    EXPECT_FALSE(ben.rooms->InRoom());
}

TEST_F(OnlineLobbyTest, AFailedJoinDropsTheRoomsRowAtOnce) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    SignIn({&ana, &ben});
    CreateFromPanel(ana, "Alpha");
    ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage() && FindRow(ben, RowKind::Named, "Alpha"); }));
    // The room closes for joining while its seats still show a free bot seat.
    As(ana, [&] { ana.rooms->CurrentRoom()->SetIsOpen(false); });
    PressRow(ben, "Alpha");
    ASSERT_TRUE(RunUntil([&] { return !ben.BannerText().empty(); }));
    EXPECT_EQ(FindRow(ben, RowKind::Named, "Alpha"), nullptr);
    EXPECT_TRUE(ben.BannerText().rfind("Failed to join room: ", 0) == 0) << ben.BannerText();
    EXPECT_FALSE(ben.lobby->LastJoinAttemptRoomName().has_value());
}

TEST_F(OnlineLobbyTest, ARoomNameWithMarkupShowsAsTyped) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    SignIn({&ana, &ben});
    const std::string typed = "<size=300>Big</size>";
    CreateFromPanel(ana, typed);
    ASSERT_TRUE(RunUntil([&] { return FindRow(ben, RowKind::Named, typed) != nullptr; }));
    PressRow(ben, typed);
    ASSERT_TRUE(RunUntil([&] { return ben.OnRoomPage(); }));
    const auto shown = kelvo::platform::ui::RichText::Parse(ben.lobbyScene.roomNameText->GetText());
    std::string text;
    for (const auto& run : shown) {
        text += run.text;
        EXPECT_FALSE(run.sizeScale || run.size) << "no markup applies";
    }
    EXPECT_EQ(text, typed);
}

// --- Kicks and late joins ---------------------------------------------------------------------------------------

TEST_F(OnlineLobbyTest, AKickedPlayerReconnectsAndSeesTheKickMessageOnce) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    SignIn({&ana, &ben});
    ASSERT_NO_FATAL_FAILURE(SeatInAlpha(ana, ben));

    const int benActor = ActorOf(ben);
    As(ana, [&] { EXPECT_TRUE(ana.lobby->networkKelvo()->KickPlayer(benActor, KickReason::ManualKick)); });
    const std::string message = "Ana has kicked you out of Alpha";
    ASSERT_TRUE(RunUntil([&] { return ben.BannerShows(message); }));
    EXPECT_TRUE(InLobby(ben));
    EXPECT_FALSE(ben.lobby->WasKickedFromRoom());
    EXPECT_EQ(ben.navigation.Count("ReturnToMainMenu"), 0);
    Frames(51);  // its 5 s
    EXPECT_FALSE(ben.banner->IsVisible());
    // Once: going back to the lobby again shows no kick.
    As(ben, [&] { ben.lobby->ShowLobby(); });
    Frames(2);
    EXPECT_NE(ben.BannerText(), message);
    EXPECT_EQ(Seats(ana), "1:Ana 2:bot 3:bot 4:bot");
}

// Over the network the snapshot without the player's seat arrives before the kick notice, and the player
// starts leaving on the snapshot alone: the notice that follows still gives the reason.
TEST_F(OnlineLobbyTest, APlayerRemovedForItsTurnTimeSeesWhyInTheLobby) {
    UseServer();
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    SignIn({&ana, &ben});
    ASSERT_NO_FATAL_FAILURE(SeatInAlpha(ana, ben, true));
    As(ana, [&] { ana.lobbyScene.startButton->onClick.Invoke(); });
    ASSERT_TRUE(RunUntil([&] { return ana.OnTable() && ben.OnTable(); }));

    const int benActor = ActorOf(ben);
    // As the turn timer does when Ben's clock runs out.
    As(ana, [&] { EXPECT_TRUE(ana.lobby->networkKelvo()->KickPlayer(benActor, KickReason::TurnTimeout)); });
    ASSERT_TRUE(RunUntil([&] { return InLobby(ben) && !ben.BannerText().empty(); })) << ben.BannerText();
    EXPECT_EQ(ben.BannerText(), "You were removed from Alpha for taking too long");
    EXPECT_GE(CountLines("[MatchMaking] [Kick] Local player assignment not found in room update - detected kick via "
                         "state sync"),
              1)
        << "the snapshot came first";
}

TEST_F(OnlineLobbyTest, APlayerWhoJoinsWhileADealIsPlayedIsKeptAsPending) {
    UseServer();
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    SignIn({&ana, &ben, &cy});
    ASSERT_NO_FATAL_FAILURE(SeatInAlpha(ana, ben, true));
    As(ana, [&] { ana.lobbyScene.startButton->onClick.Invoke(); });
    As(ana, [&] { ana.table->CurrentSession()->BotChange(true); });
    for (int i = 0; i < 30; ++i) {
        Frame();
        Decide(ben);
    }
    ASSERT_TRUE(ana.OnTable() && ben.OnTable());
    ASSERT_TRUE(FindRow(cy, RowKind::Named, "Alpha") != nullptr);

    // Cy's join reaches the server first; the master then writes its state before it has heard of Cy, so
    // Cy's first snapshot names it nowhere.
    PressRow(cy, "Alpha");
    ASSERT_TRUE(dynamic_cast<kelvo::platform::NetworkRoomsClient&>(*cy.rooms).Flush(std::chrono::seconds(10)));
    As(ana, [&] { ana.lobby->networkKelvo()->SendGameDataInternal("AMove"); });
    for (int i = 0; i < 150; ++i) {  // 15 s: past the grace, with the deal going on
        Frame();
        Decide(ben);
    }
    EXPECT_GT(CountContaining("Snapshot does not name actor 3 yet"), 0) << "the stale snapshot was skipped";
    EXPECT_TRUE(cy.rooms->InRoom());
    EXPECT_FALSE(cy.lobby->WasKickedFromRoom());
    EXPECT_TRUE(cy.OnRoomPage()) << "the pending view";
    EXPECT_TRUE(cy.BannerShows("Waiting for current deal to end...")) << cy.BannerText();
    // Ana's seat, on autoplay, stays hers: Cy waits on the first bot seat nobody holds.
    EXPECT_EQ(Seats(cy), "1:Ana 2:Ben 3:bot+Cy 4:bot");
    EXPECT_EQ(JoinStateOf(cy), JoinState::PendingForNextDeal);
    EXPECT_EQ(cy.navigation.Count("OnEnteredRoom"), 1);
    EXPECT_FALSE(StartInteractable(cy));
}

TEST_F(OnlineLobbyTest, AJoinerTheMasterCouldNotSeatLeavesAsKickedAfterTheGrace) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    SignIn({&ana, &ben, &cy});
    ASSERT_NO_FATAL_FAILURE(SeatInAlpha(ana, ben));
    // Both bot seats locked: no seat is left for a third human, and the room closes. A join that gets
    // through before the close reaches the service meets the same seats.
    As(ana, [&] {
        EXPECT_TRUE(ana.lobby->ToggleBotLockStatus(3));
        EXPECT_TRUE(ana.lobby->ToggleBotLockStatus(4));
    });
    EXPECT_FALSE(ana.rooms->CurrentRoom()->IsOpen());
    As(ana, [&] { ana.rooms->CurrentRoom()->SetIsOpen(true); });
    ASSERT_TRUE(RunUntil([&] { return FindRow(cy, RowKind::Named, "Alpha") != nullptr; }));
    // Its row shows no free seat and does nothing; the lobby's join is asked for directly.
    As(cy, [&] { cy.lobby->JoinRoom("Alpha"); });
    ASSERT_TRUE(RunUntil([&] { return JoinStateOf(cy) == JoinState::AwaitingAssignment; }));
    const double joined = Read(cy, [] { return host::FrameClock::Current().Time(); });
    ASSERT_TRUE(RunUntil([&] { return !cy.rooms->InRoom(); }, 200));
    const double left = Read(cy, [] { return host::FrameClock::Current().Time(); });
    EXPECT_GE(left - joined, MatchMaking::AWAITING_SEAT_GRACE - 0.5);
    ASSERT_TRUE(RunUntil([&] { return cy.BannerShows("Ana has kicked you out of Alpha"); }));
    EXPECT_TRUE(InLobby(cy));
    // The master's refresh closed the room with no unlocked bot seat and an unlock opens it again.
    EXPECT_FALSE(ana.rooms->CurrentRoom()->IsOpen());
    As(ana, [&] { EXPECT_TRUE(ana.lobby->ToggleBotLockStatus(4)); });
    EXPECT_TRUE(RunUntil([&] { return ana.rooms->CurrentRoom()->IsOpen(); }));
}

TEST_F(OnlineLobbyTest, TheMastersBotLockHoldsCloseAFullRoomForJoiningAndAnUnlockOpensIt) {
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    SignIn({&ana, &ben, &cy});
    ASSERT_NO_FATAL_FAILURE(SeatInAlpha(ana, ben));

    // The master presses and holds a bot's row on its room page until the lock toggles (once the rows
    // are no longer rebuilt by the last seat change).
    auto hold = [&](int seat, kelvo_game_logic::BotStatus after) {
        Frames(3);
        PlayerListItem* row = nullptr;
        for (host::GameObject* child : ana.lobbyScene.playersInRoomList->Children()) {
            auto* item = child->IsPendingDestroy() ? nullptr : child->GetComponent<PlayerListItem>();
            if (item && item->LogicalPlayerId() == seat) row = item;
        }
        ASSERT_NE(row, nullptr) << seat;
        kelvo::platform::ui::PointerEventData press;
        As(ana, [&] { row->OnPointerDown(press); });
        ASSERT_TRUE(RunUntil(
            [&] {
                return Read(ana, [&] {
                    for (const auto& record : GameData::PlayerAssignments()) {
                        if (record.LogicalPlayerId == seat) return record.BotStatus == after;
                    }
                    return false;
                });
            },
            60))
            << seat;
    };
    hold(3, kelvo_game_logic::BotStatus::Locked);
    EXPECT_TRUE(ana.rooms->CurrentRoom()->IsOpen()) << "seat 4 is still free";
    hold(4, kelvo_game_logic::BotStatus::Locked);
    ASSERT_TRUE(RunUntil([&] { return !ana.rooms->CurrentRoom()->IsOpen(); })) << "every seat is taken or locked";

    // A third player is refused at the door, not let in and then sent away as kicked.
    As(cy, [&] { cy.lobby->JoinRoom("Alpha"); });
    ASSERT_TRUE(RunUntil([&] { return cy.BannerText().rfind("Failed to join room: ", 0) == 0; })) << cy.BannerText();
    EXPECT_FALSE(cy.rooms->InRoom());
    EXPECT_FALSE(cy.lobby->WasKickedFromRoom());

    // Unlocking gives a seat back: the room opens and the next join is seated there.
    hold(4, kelvo_game_logic::BotStatus::Unlocked);
    ASSERT_TRUE(RunUntil([&] { return ana.rooms->CurrentRoom()->IsOpen(); }));
    As(cy, [&] { cy.lobby->JoinRoom("Alpha"); });
    ASSERT_TRUE(RunUntil([&] { return JoinStateOf(cy) == JoinState::AssignedToSeat; }));
    EXPECT_EQ(Seats(ana), "1:Ana 2:Ben 3:bot(L) 4:Cy");
    EXPECT_TRUE(RunUntil([&] { return !ana.rooms->CurrentRoom()->IsOpen(); }));
}

}  // namespace
}  // namespace kelvo_ui::testing
