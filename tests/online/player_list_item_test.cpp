// Seat rows of the room page: the display of each kind of seat, probation countdowns, and what a tap does
// at each phase, acting on the seat as the match state holds it at the moment of the tap.
#include <gtest/gtest.h>

#include "online/online_rows_fixture.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui::testing {
namespace {

using kelvo_game_logic::BotStatus;
using kelvo_game_logic::GameData;
using kelvo_game_logic::PlayerAssignment;
using Palette = KelvoColorPalette;
using Color = host::Color;

// Adds one color helper to the shared row fixture. SeatTapTest further down builds on it, and so
// does the template test at the end.
class PlayerListItemTest : public OnlineRowsTest {
protected:
    // Takes the color by value, so the palette constant handed in stays as it is. The alpha is set
    // to 0.5, whatever it was before.
    static Color Faded(Color c) {
        c.a = 0.5f;
        return c;
    }
};

TEST_F(PlayerListItemTest, EachKindOfSeatHasItsDisplay) {
    // A reserved seat is still a bot record. The pending actor and nickname are laid over it, and
    // the row must show that nickname, not the name of the bot.
    PlayerAssignment mineReserved = Bot(2);
    mineReserved.PendingActorNumber = 1;
    mineReserved.PendingNickname = "Ana";
    PlayerAssignment othersReserved = Bot(3);
    othersReserved.PendingActorNumber = 6;
    othersReserved.PendingNickname = "Eve";

    struct Case {
        const char* what;
        PlayerAssignment record;
        // These three go straight into Setup as flags. They describe the seat and the viewer apart
        // from the record, so one record can appear twice with different expectations.
        bool isLocal, master, localPending;
        std::string name;
        Color background, nameColor;
        bool golden;
        std::shared_ptr<const kelvo::platform::Sprite> icon;  // none: hidden
        Color iconColor;
    };
    // The pairs matter here: a locked bot shows its lock to everybody, while an unlocked bot shows
    // the open lock to the master alone. Gold marks both the local player's seat and the seat
    // reserved for it, but only the real seat gets black text.
    const std::vector<Case> cases = {
        {"local player", Human(1, 1, "Ana"), true, true, false, "Ana", Palette::Background::Default, Palette::Text::Black,
         true, nullptr, {}},
        {"another human", Human(2, 2, "Ben"), false, false, false, "Ben", Palette::Background::Default,
         Palette::Text::Primary, false, nullptr, {}},
        {"locked bot, not master", Bot(3, BotStatus::Locked), false, false, false, "Bot 3", Palette::Background::Default,
         Palette::Text::Primary, false, lock, Palette::Icon::Default},
        {"locked bot, master", Bot(3, BotStatus::Locked), false, true, false, "Bot 3", Palette::Background::Default,
         Palette::Text::Primary, false, lock, Palette::Icon::Default},
        {"unlocked bot, master", Bot(4), false, true, false, "Bot 4", Palette::Background::Disabled,
         Palette::Text::Secondary, false, unlock, Faded(Palette::Text::Secondary)},
        {"unlocked bot, not master", Bot(4), false, false, false, "Bot 4", Palette::Background::Disabled,
         Palette::Text::Secondary, false, nullptr, {}},
        {"the local player's reserved seat", mineReserved, false, false, true, "Ana", Palette::Background::Default,
         Palette::Text::Primary, true, pending, Palette::Text::Primary},
        {"another's reserved seat", othersReserved, false, true, false, "Eve", Palette::Background::Default,
         Palette::Text::Primary, false, pending, Palette::Text::Primary},
    };
    for (const Case& c : cases) {
        // Each case gets a new row, so nothing left by an earlier Setup can make a later case
        // pass.
        PlayerListItem* row = MakeSeatRow();
        row->Setup(c.record, c.isLocal, c.master, c.localPending);
        EXPECT_EQ(Shown(*row->playerNameText), c.name) << c.what;
        // The row keeps its name and text color apart from the label. Both kept values must agree
        // with what the label shows after Setup.
        EXPECT_EQ(row->OriginalDisplayName(), c.name) << c.what;
        EXPECT_EQ(BackgroundOf(*row)->GetColor(), c.background) << c.what;
        EXPECT_EQ(BackgroundOf(*row)->GetMaterial(), c.golden ? golden : defaultMaterial) << c.what;
        EXPECT_EQ(row->playerNameText->GetColor(), c.nameColor) << c.what;
        EXPECT_EQ(row->OriginalTextColor(), c.nameColor) << c.what;
        EXPECT_EQ(row->actionIcon->GetGameObject()->ActiveSelf(), c.icon != nullptr) << c.what;
        // A hidden icon's sprite and color do not matter, so they are compared only when the case
        // names a sprite.
        if (c.icon) {
            EXPECT_EQ(row->actionIcon->GetSprite(), c.icon) << c.what;
            EXPECT_EQ(row->actionIcon->GetColor(), c.iconColor) << c.what;
        }
        EXPECT_EQ(row->IsPendingViewMode(), c.localPending) << c.what;
        EXPECT_EQ(row->KickHandler()->currentAssignment->LogicalPlayerId, c.record.LogicalPlayerId) << c.what;
        EXPECT_EQ(row->KickHandler()->isMasterClient, c.master) << c.what;
        // This is the viewer's actor number, not the row's, so it stays 1 on the rows of Ben and
        // the bots too.
        EXPECT_EQ(row->KickHandler()->localActorNumber, 1) << c.what;
    }
}

TEST_F(PlayerListItemTest, ASeatOnProbationCountsDownUnderItsNickname) {
    PlayerAssignment away = Human(2, 2, "Ben");
    away.StartProbation("acct-2", "<b>Ben</b>");
    // The window lasts 60 seconds and starts at the clock's time in StartProbation, so 18 seconds
    // later the label must count 42.
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(18));
    PlayerListItem* row = MakeSeatRow();
    // The last flag asks for the pending display, but probation takes precedence: the checks below
    // find no icon and no pending view mode.
    row->Setup(away, false, true, true);

    EXPECT_EQ(Shown(*row->playerNameText), "<b>Ben</b> (42)");  // as typed, not bold
    EXPECT_EQ(BackgroundOf(*row)->GetColor(), Palette::Background::Disabled);
    EXPECT_EQ(row->playerNameText->GetColor(), Palette::Text::Secondary);
    EXPECT_FALSE(row->actionIcon->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(row->IsPendingViewMode());

    // At zero the number and its parentheses go, and the bare nickname is left. The kept display
    // name follows the label.
    row->UpdateProbationCountdown("Ben", 0);
    EXPECT_EQ(row->playerNameText->GetText(), "Ben");
    EXPECT_EQ(row->OriginalDisplayName(), "Ben");
    EXPECT_EQ(row->playerNameText->GetColor(), Palette::Text::Secondary);  // countdowns leave colours alone

    // A positive count brings the parentheses back.
    row->SetProbationState("", 5);
    EXPECT_EQ(row->playerNameText->GetText(), "Player (5)");

    // A window that is over shows the seat as it is.
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(60));
    // Now 78 seconds have passed since the start. The record still carries its probation data, so
    // the row has to compare it with the clock and not just look whether it is there.
    PlayerListItem* later = MakeSeatRow();
    later->Setup(away, false, true);
    EXPECT_EQ(later->playerNameText->GetText(), "Ben");
    EXPECT_EQ(BackgroundOf(*later)->GetColor(), Palette::Background::Default);
}

TEST_F(PlayerListItemTest, EmptyNamedAndPendingViewRows) {
    PlayerListItem* empty = MakeSeatRow();
    // The row is filled first so that SetupEmpty has something to clear: Ben's name and record
    // must both be gone afterwards.
    empty->Setup(Human(2, 2, "Ben"), false, true);
    empty->SetupEmpty(3);
    EXPECT_EQ(empty->playerNameText->GetText(), "");
    EXPECT_EQ(BackgroundOf(*empty)->GetColor(), Palette::Background::Disabled);
    EXPECT_TRUE(empty->IsEmptySlot());
    EXPECT_FALSE(empty->CurrentAssignment());
    // The seat number survives although the record does not. A tap on an empty row needs it to say
    // which seat is wanted.
    EXPECT_EQ(empty->LogicalPlayerId(), 3);

    PlayerListItem* named = MakeSeatRow();
    // This overload takes a name and seat without a record. The unclosed tag must appear as typed,
    // and the last flag gives the row the local player's gold and black.
    named->Setup("<i>Zed", 4, true);
    EXPECT_EQ(Shown(*named->playerNameText), "<i>Zed");
    EXPECT_EQ(BackgroundOf(*named)->GetMaterial(), golden);
    EXPECT_EQ(named->playerNameText->GetColor(), Palette::Text::Black);

    PlayerAssignment target = Bot(2);
    target.PendingActorNumber = 1;
    target.PendingNickname = "Ana";
    PlayerListItem* mine = MakeSeatRow();
    // The flag marks the viewer's own claim, which turns the row gold and switches on the pending
    // view mode.
    mine->SetupForPendingView(target, true);
    EXPECT_EQ(mine->playerNameText->GetText(), "Ana");
    EXPECT_EQ(BackgroundOf(*mine)->GetMaterial(), golden);
    EXPECT_EQ(mine->actionIcon->GetSprite(), pending);
    EXPECT_TRUE(mine->IsPendingViewMode());

    PlayerListItem* bot = MakeSeatRow();
    // An unclaimed bot looks here as it does to a player who is not the master: greyed, with no
    // lock icon.
    bot->SetupForPendingView(Bot(3), false);
    EXPECT_EQ(bot->playerNameText->GetText(), "Bot 3");
    EXPECT_EQ(BackgroundOf(*bot)->GetColor(), Palette::Background::Disabled);
    EXPECT_EQ(bot->playerNameText->GetColor(), Palette::Text::Secondary);
    EXPECT_FALSE(bot->actionIcon->GetGameObject()->ActiveSelf());
}

// Ana (actor 1, the master) on seat 1, Ben on 2, an unlocked bot on 3, a locked bot on 4.
class SeatTapTest : public PlayerListItemTest {
protected:
    // The base has to set up first, because joining and the seat list build on its state. The
    // records are stored in seat order, so seat n is at index n - 1; the tests below index the
    // list that way.
    void SetUp() override {
        PlayerListItemTest::SetUp();
        Join(2, "Ben");
        GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Human(2, 2, "Ben"), Bot(3), Bot(4, BotStatus::Locked)};
    }
};

TEST_F(SeatTapTest, TapsChangeSeatsOnlyAtTheNewGamePhase) {
    struct Case {
        const char* what;
        // An empty optional is a match state without a phase, which must block taps just as phase
        // 3 does.
        std::optional<int> phase;
        bool master;
        int seat;  // the row's seat (with the record it holds now)
        std::string seats;         // afterwards
        std::vector<std::string> calls;
    };
    // In this notation a human is seat:name@actor, a bot is the word bot, and (L) marks a locked
    // one.
    const std::string unchanged = "1:Ana@1 2:Ben@2 3:bot 4:bot(L)";
    // At phase 0 the master changes the list itself: Ana goes from seat 1 to 3, a bot takes seat
    // 1, and nothing is sent. Another player's tap only sends a request and leaves its own list
    // alone.
    const std::vector<Case> cases = {
        {"master, unlocked bot", 0, true, 3, "1:bot 2:Ben@2 3:Ana@1 4:bot(L)", {}},
        {"other, unlocked bot", 0, false, 3, unchanged, {"SendAssignmentRequest 3"}},
        {"master, locked bot", 0, true, 4, unchanged, {}},
        {"master, human", 0, true, 2, unchanged, {}},
        {"master, phase 3", 3, true, 3, unchanged, {}},
        {"other, phase 3", 3, false, 3, unchanged, {}},
        {"no phase", std::nullopt, true, 3, unchanged, {}},
        {"other, no phase", std::nullopt, false, 3, unchanged, {}},
    };
    // A copy of the list, put back before each case, because the first case really moves Ana.
    const auto start = GameData::PlayerAssignments();
    for (const Case& c : cases) {
        GameData::PlayerAssignments() = start;
        GameData::GamePhase() = c.phase;
        stand->master = c.master;
        // All cases share one stand, so a request sent by an earlier case would otherwise be
        // counted again.
        stand->calls.clear();
        PlayerListItem* row = MakeSeatRow();
        row->Setup(start[static_cast<size_t>(c.seat - 1)], false, c.master);
        Tap(*row);
        EXPECT_EQ(Seats(), c.seats) << c.what;
        EXPECT_EQ(stand->calls, c.calls) << c.what;
    }
}

TEST_F(SeatTapTest, ATapActsOnTheSeatAsTheMatchStateHoldsItThen) {
    PlayerListItem* row = MakeSeatRow();
    // The row is built for an unlocked bot, a seat that could be asked for. By the time of the tap
    // the live record is a human, so no request may go out.
    row->Setup(Bot(3), false, false);
    // A snapshot seats Cy there after the rows were built.
    GameData::PlayerAssignments()[2] = Human(3, 3, "Cy");
    Tap(*row);
    EXPECT_TRUE(stand->calls.empty());
}

TEST_F(SeatTapTest, EmptyRowsAndThePendingView) {
    GameData::PlayerAssignments().pop_back();  // no record for seat 4
    PlayerListItem* empty = MakeSeatRow();
    empty->SetupEmpty(4);
    // With no record for the seat, the request takes its number from the row.
    stand->master = false;
    Tap(*empty);
    EXPECT_EQ(stand->calls, std::vector<std::string>{"SendAssignmentRequest 4"});
    stand->master = true;
    Tap(*empty);
    EXPECT_EQ(Seats(), "2:Ben@2 3:bot 4:Ana@1");  // the master's own record moved
    // The phase leaves 0 and the earlier request is cleared, so an empty list of calls now means
    // that this tap was ignored.
    GameData::GamePhase() = 2;
    stand->calls.clear();
    stand->master = false;
    Tap(*empty);
    EXPECT_TRUE(stand->calls.empty());

    // Waiting for the next deal, a pending player may move its claim at any phase, but only to an unlocked
    // bot seat and not onto the seat it already claims.
    GameData::PlayerAssignments() = {Human(1, 2, "Ben"), Bot(2), Bot(3), Bot(4, BotStatus::Locked)};
    // The viewer is actor 1, so seat 2 becomes its current claim. The phase is still 2 from above.
    GameData::PlayerAssignments()[1].PendingActorNumber = 1;
    stand->master = false;
    // Of the four taps only seat 3 may send: seat 1 is held by a human, seat 2 is the claim itself
    // and seat 4 is locked.
    for (int seat : {1, 2, 3, 4}) {
        PlayerListItem* row = MakeSeatRow();
        row->SetupForPendingView(GameData::PlayerAssignments()[static_cast<size_t>(seat - 1)], seat == 2);
        Tap(*row);
    }
    EXPECT_EQ(stand->calls, std::vector<std::string>{"SendPendingSeatSwapRequest 3"});
}

TEST_F(SeatTapTest, WithoutALobbyObjectTapsDoNothing) {
    PlayerListItem* row = MakeSeatRow();
    row->Setup(Bot(3), false, true);
    // At phase 0 a master's tap on this bot would move Ana to seat 3. The unchanged list shows
    // that the tap ended without the lobby, and without a crash.
    scene.Destroy(stand->GetGameObject());
    Frame();
    Tap(*row);
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:bot 4:bot(L)");
}

}  // namespace
}  // namespace kelvo_ui::testing

namespace kelvo_ui::testing {
namespace {

// The room page makes its rows from a hidden template: a copy's references point into the copy, it gets a
// kick control of its own, and the template stays as it was.
TEST_F(PlayerListItemTest, RowsMadeFromATemplateAreWiredToTheirOwnParts) {
    PlayerListItem* templ = MakeSeatRow();
    // The template is inactive, so each copy is switched on before it is set up.
    templ->GetGameObject()->SetActive(false);
    // A recognisable text: if a copy's label reference still pointed into the template, Setup
    // would overwrite it and the check after the loop would fail.
    templ->playerNameText->SetText("template");
    host::GameObject* list = scene.CreateObject("PlayersInRoomList", canvas);

    for (int seat : {2, 3}) {
        host::GameObject* copy = scene.Instantiate(*templ->GetGameObject(), list);
        copy->SetActive(true);
        auto* row = copy->GetComponent<PlayerListItem>();
        ASSERT_NE(row, nullptr);
        row->Setup(seat == 2 ? Human(2, 2, "Ben") : Bot(3), false, true);
        EXPECT_TRUE(row->playerNameText->GetGameObject()->IsChildOf(copy));
        EXPECT_TRUE(row->actionIcon->GetGameObject()->IsChildOf(copy));
        EXPECT_EQ(row->KickHandler()->GetGameObject(), copy);
        // The kick control writes to a label as well, so it must hold the copy's own label and not
        // the template's.
        EXPECT_EQ(row->KickHandler()->textLabel.Get(), row->playerNameText.Get());
        EXPECT_EQ(BackgroundOf(*row)->GetMaterial(), defaultMaterial);
    }
    EXPECT_EQ(templ->playerNameText->GetText(), "template");
    EXPECT_EQ(list->ChildCount(), 2);
}

}  // namespace
}  // namespace kelvo_ui::testing
