// Rows of the lobby's room list: listed rooms (occupancy, in-progress marker, a full room dimmed and inert),
// persistent rooms, the new-table row, and names with markup shown as typed.
#include <gtest/gtest.h>

#include "game_model/game_data.h"
#include "online/online_rows_fixture.h"
#include "platform/prefs/preferences.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::RoomInfo;
using kelvo::platform::RoomValue;
using kelvo_game_logic::GameData;
using kelvo_game_logic::GameLifecycleState;
using Palette = KelvoColorPalette;

class RoomListItemTest : public OnlineRowsTest {
protected:
    // Builds the text that a room carries in its "GameData" property by filling the static
    // GameData, serializing it and resetting it again. Seats 1 to humans are people and the rest
    // bots, so 3 gives people in seats 1 to 3 and a bot in seat 4. Whatever GameData held before
    // the call is lost.
    static std::string Snapshot(int humans, GameLifecycleState state) {
        // The loop appends, so seats left from earlier would make more than four.
        GameData::PlayerAssignments().clear();
        for (int seat = 1; seat <= 4; ++seat) {
            GameData::PlayerAssignments().push_back(seat <= humans ? Human(seat, seat, "P") : Bot(seat));
        }
        GameData::LifecycleState() = state;
        // The text has to be taken before the reset, which wipes the state it describes.
        std::string text = GameData::Serialize();
        GameData::Reset(true);
        return text;
    }

    // Sets the name and nothing else. A test that needs occupancy or a match state adds the
    // properties itself.
    static RoomInfo Listed(const std::string& name) {
        RoomInfo room;
        room.Name = name;
        return room;
    }

    void Click(RoomListItem& row) { row.mainButton->onClick.Invoke(); }
    static ui::Image* Background(RoomListItem& row) { return row.GetGameObject()->GetComponent<ui::Image>(); }
};

TEST_F(RoomListItemTest, AListedRoomShowsItsOccupancyAndMarker) {
    struct Case {
        const char* what;
        kelvo::platform::RoomTable properties;
        std::string count;
        bool marker;
    };
    std::string running = Snapshot(2, GameLifecycleState::GameInProgress);
    // The second case holds two sources that disagree: OccupiedSeats says 3 while the snapshot has
    // two people. The count follows OccupiedSeats and the marker still follows the snapshot.
    // Without OccupiedSeats the people in the snapshot are counted, and with no properties the row
    // shows 0/4.
    const std::vector<Case> cases = {
        {"no properties", {}, "0/4", false},
        {"occupied seats", {{"OccupiedSeats", RoomValue(3)}, {"GameData", RoomValue(running)}}, "3/4", true},
        {"a snapshot", {{"GameData", RoomValue(Snapshot(1, GameLifecycleState::WaitingInRoom))}}, "1/4", false},
        {"a running match", {{"GameData", RoomValue(running)}}, "2/4", true},
    };
    for (const Case& c : cases) {
        RoomListItem* row = MakeRoomRow();
        RoomInfo room = Listed("Table");
        room.CustomProperties = c.properties;
        // The free-seat argument is 2 in every case, yet the counts differ, so the shown occupancy
        // does not come from it.
        row->Setup(room, 2, false);
        EXPECT_EQ(row->playerCountText->GetText(), c.count) << c.what;
        EXPECT_EQ(row->gameInProgressIcon->GetGameObject()->ActiveSelf(), c.marker) << c.what;
        EXPECT_FALSE(row->settingsButton->GetGameObject()->ActiveSelf()) << c.what;
    }
    EXPECT_TRUE(log.Contains("[RoomListItem] Room 'Table': LifecycleState=1, InProgress=True"));
    EXPECT_TRUE(log.Contains("[RoomListItem] Room 'Table': Icon SHOWN"));

    // Without its sprite the marker stays hidden; without an icon the row says so.
    RoomListItem* noSprite = MakeRoomRow();
    // The sprite is taken away before Setup, since the marker is decided there.
    noSprite->gameInProgressSprite = nullptr;
    RoomInfo room = Listed("Bare");
    room.CustomProperties = {{"GameData", RoomValue(running)}};
    noSprite->Setup(room, 2, false);
    EXPECT_FALSE(noSprite->gameInProgressIcon->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(log.Contains("[RoomListItem] Room 'Bare': Icon HIDDEN (InProgress=True, HasSprite=False)"));
    RoomListItem* noIcon = MakeRoomRow();
    // A missing icon must be logged and skipped, not dereferenced.
    noIcon->gameInProgressIcon = nullptr;
    noIcon->Setup(room, 2, false);
    EXPECT_TRUE(log.Contains("[RoomListItem] Room 'Bare': gameInProgressIcon is NULL - check inspector assignment"));
}

TEST_F(RoomListItemTest, AFullRoomIsDimmedAndInertWhileOneFreeSeatJoins) {
    RoomListItem* full = MakeRoomRow();
    // Zero free seats is what makes the room full. The listing itself has no properties.
    full->Setup(Listed("Full"), 0, false);
    EXPECT_EQ(Background(*full)->GetColor(), Palette::Background::Disabled);
    EXPECT_EQ(full->roomNameText->GetColor(), Palette::Text::Secondary);
    EXPECT_EQ(full->playerCountText->GetColor(), Palette::Text::Secondary);
    // The button stays interactable, so a full room is inert because its click does nothing. The
    // click below has to be tried to show it.
    EXPECT_TRUE(full->mainButton->Interactable());
    Click(*full);
    EXPECT_TRUE(stand->calls.empty());

    RoomListItem* open = MakeRoomRow();
    open->Setup(Listed("Open"), 1, false);
    EXPECT_EQ(Background(*open)->GetColor(), Palette::Background::Default);
    EXPECT_EQ(open->roomNameText->GetColor(), Palette::Text::Black);
    Click(*open);
    // A second set-up replaces the click actions: one join per click.
    open->Setup(Listed("Open"), 2, false);
    // This is the second click after two set-ups. If Setup added its action to the old one, this
    // click would join twice and the list would hold three calls.
    Click(*open);
    EXPECT_EQ(stand->calls, (std::vector<std::string>{"JoinRoom Open", "JoinRoom Open"}));

    // The free seats of the room's own snapshot: one unlocked bot seat left.
    RoomListItem* bySnapshot = MakeRoomRow();
    RoomInfo room = Listed("Snap");
    room.CustomProperties = {{"GameData", RoomValue(Snapshot(3, GameLifecycleState::WaitingInRoom))}};
    // The short form of Setup gets no free-seat count and works it out from the snapshot: four
    // seats less three people leaves one, so the row can be clicked. It also makes the row a
    // non-persistent one.
    bySnapshot->Setup(room);
    EXPECT_FALSE(bySnapshot->IsPersistent());
    Click(*bySnapshot);
    EXPECT_EQ(stand->calls.back(), "JoinRoom Snap");
}

TEST_F(RoomListItemTest, PersistentRoomsJoinOrCreateUnderTheirBareName) {
    RoomListItem* listed = MakeRoomRow();
    // The last argument marks the room as persistent. That changes both the label and the lobby
    // call, which becomes join-or-create in place of a plain join.
    listed->Setup(Listed("Nelpi"), 3, true);
    EXPECT_EQ(listed->roomNameText->GetText(), "<size=70%>Public Table</size>  Nelpi");
    Click(*listed);

    RoomListItem* offered = MakeRoomRow();
    std::vector<std::string> joined;
    // This row is given its own action, so its click must reach the callback and not the lobby.
    // The lobby's list below therefore holds Nelpi alone.
    offered->SetupAsPersistentRoom("Dravok", [&](const std::string& name) { joined.push_back(name); });
    EXPECT_EQ(Shown(*offered->roomNameText), "Public Table  Dravok");
    EXPECT_EQ(offered->playerCountText->GetText(), "0/4");
    EXPECT_FALSE(offered->gameInProgressIcon->GetGameObject()->ActiveSelf());
    EXPECT_EQ(Background(*offered)->GetColor(), Palette::Background::Default);
    Click(*offered);

    EXPECT_EQ(stand->calls, std::vector<std::string>{"JoinOrCreatePersistentRoom Nelpi"});
    EXPECT_EQ(joined, std::vector<std::string>{"Dravok"});
}

TEST_F(RoomListItemTest, TheNewTableRowCreatesUnderTheTrimmedNickname) {
    stand->nickname = "  Zed  ";
    RoomListItem* row = MakeRoomRow();
    row->SetupAsNewGame();
    EXPECT_EQ(row->roomNameText->GetText(), "<b>+</b>  Create Zed's Table");
    EXPECT_EQ(row->roomNameText->GetHorizontalAlignment(), ui::HorizontalAlignment::Center);
    EXPECT_EQ(row->playerCountText->GetText(), "");
    EXPECT_FLOAT_EQ(row->Transform()->GetRect().height, 60);
    // Setting the same row up again must not make it grow a second time.
    row->SetupAsNewGame();
    EXPECT_FLOAT_EQ(row->Transform()->GetRect().height, 60);  // from the template's height, not again
    EXPECT_TRUE(row->settingsButton->GetGameObject()->ActiveSelf());
    Click(*row);
    row->settingsButton->onClick.Invoke();
    EXPECT_EQ(stand->calls, (std::vector<std::string>{"CreateRoomWithDefaults", "ShowRoomSettings"}));

    // Without a nickname of the service: the saved one, else "Player".
    stand->nickname = "   ";
    RoomListItem* fallback = MakeRoomRow();
    fallback->SetupAsNewGame();
    EXPECT_EQ(fallback->roomNameText->GetText(), "<b>+</b>  Create Player's Table");
    // The saved name is trimmed like the other one, and it is read at set-up, so the same row
    // picks it up when set up again.
    kelvo::platform::Preferences::Current().SetString("UserNickname", " Kim ");
    fallback->SetupAsNewGame();
    EXPECT_EQ(fallback->roomNameText->GetText(), "<b>+</b>  Create Kim's Table");
}

TEST_F(RoomListItemTest, NamesWithMarkupShowAsTyped) {
    // The size tag is never closed. If the row passed it on as markup, it would blow up the rest
    // of the text.
    const std::string name = "<size=400%><link=\"x\">Huge</link>";
    RoomListItem* row = MakeRoomRow();
    row->Setup(Listed(name), 2, false);
    EXPECT_EQ(Shown(*row->roomNameText), name);
    Click(*row);
    EXPECT_EQ(stand->calls, std::vector<std::string>{"JoinRoom " + name});  // the real name, unescaped

    stand->nickname = "<b>Zed";
    RoomListItem* create = MakeRoomRow();
    create->SetupAsNewGame();
    EXPECT_EQ(Shown(*create->roomNameText), "+  Create <b>Zed's Table");
}

TEST_F(RoomListItemTest, WithoutALobbyObjectClicksLogAnError) {
    RoomListItem* row = MakeRoomRow();
    row->Setup(Listed("Open"), 2, false);
    RoomListItem* create = MakeRoomRow();
    create->SetupAsNewGame();
    // The lobby object goes after the rows are set up, so their click actions are already in place
    // and must cope with its absence when clicked. The frame below lets the destruction take
    // effect.
    scene.Destroy(stand->GetGameObject());
    Frame();
    Click(*row);
    Click(*create);
    create->settingsButton->onClick.Invoke();
    // One line each for the join, the creation and the settings click.
    EXPECT_EQ(CountLines("MatchMaking instance not found in the scene."), 3);
}

}  // namespace
}  // namespace kelvo_ui::testing

namespace kelvo_ui::testing {
namespace {

TEST_F(RoomListItemTest, RowsMadeFromATemplateAreWiredToTheirOwnParts) {
    RoomListItem* templ = MakeRoomRow();
    // The template is hidden as in a real list, so its copy starts hidden too and has to be
    // activated.
    templ->GetGameObject()->SetActive(false);
    host::GameObject* list = scene.CreateObject("RoomsList", canvas);
    host::GameObject* copy = scene.Instantiate(*templ->GetGameObject(), list);
    copy->SetActive(true);
    auto* row = copy->GetComponent<RoomListItem>();
    ASSERT_NE(row, nullptr);
    row->Setup(Listed("Copy"), 1, false);
    EXPECT_EQ(row->roomNameText->GetText(), "Copy");
    // The copy's fields must point at the copy's own children. If they still pointed at the
    // template, Setup would write the name there, which the empty template text below rules out.
    EXPECT_TRUE(row->roomNameText->GetGameObject()->IsChildOf(copy));
    EXPECT_EQ(row->mainButton->GetGameObject(), copy);
    EXPECT_EQ(templ->roomNameText->GetText(), "");
    Click(*row);
    EXPECT_EQ(stand->calls, std::vector<std::string>{"JoinRoom Copy"});
}

}  // namespace
}  // namespace kelvo_ui::testing
