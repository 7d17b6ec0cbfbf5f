// The master's hold controls: the kick hold of HoldToKickHandler (countdown, release, the seat's record at
// the end) and the seat rows' press rules and bot-lock hold (countdown, the two-locked-bots rule).
#include <gtest/gtest.h>

#include "game_model/game_lifecycle_state.h"
#include "online/online_rows_fixture.h"
#include "table/pieces/hold_to_kick_handler_factory.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui::testing {
namespace {

using kelvo_game_logic::BotStatus;
using kelvo_game_logic::GameData;
using kelvo_game_logic::GameLifecycleState;
using kelvo_game_logic::PlayerAssignment;
using Palette = KelvoColorPalette;

// Ana (actor 1, the master) on seat 1, Ben (2) on seat 2, an unlocked bot on 3 with Eve (5) waiting for
// it, an unlocked bot on 4.
class HoldControlsTest : public OnlineRowsTest {
protected:
    // The base set-up runs first. The seat list is then replaced as a whole and in seat order,
    // because RowOf and the tests index it by seat number minus one.
    void SetUp() override {
        OnlineRowsTest::SetUp();
        Join(2, "Ben");
        Join(5, "Eve");
        // A claim leaves the seat with the bot: only the Pending fields name Eve, so Seats()
        // prints "3:bot+Eve@5".
        PlayerAssignment claimed = Bot(3);
        claimed.PendingActorNumber = 5;
        claimed.PendingUserId = "acct-5";
        claimed.PendingNickname = "Eve";
        GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Human(2, 2, "Ben"), claimed, Bot(4)};
    }

    // Builds a new row from the seat's present record, so a test calls it again after the record
    // has changed. The local player is taken to be actor 1. The seat must be in the list, as the
    // index is not checked.
    PlayerListItem* RowOf(int seat, bool master = true) {
        PlayerListItem* row = MakeSeatRow();
        const PlayerAssignment& record = GameData::PlayerAssignments()[static_cast<size_t>(seat - 1)];
        row->Setup(record, record.ActorNumber == 1, master, false);
        row->playerNameText->SetColor(Palette::Accent::Gold);  // a colour to restore
        return row;
    }

    // The countdown texts shown while frames run for the given time.
    std::vector<std::string> CountdownSeen(const ui::Text& label, double seconds) {
        // Collects each text once per run of equal frames, starting after the first frame, so the
        // text before the call is not listed. Adding 0.5 rounds to the nearest frame count, so a
        // quotient just under a whole number does not lose a frame.
        std::vector<std::string> seen;
        for (int i = 0; i < static_cast<int>(seconds / FrameSeconds + 0.5); ++i) {
            Frame();
            if (seen.empty() || seen.back() != label.GetText()) seen.push_back(label.GetText());
        }
        return seen;
    }
};

TEST_F(HoldControlsTest, PressRulesOfTheSeatRows) {
    struct Case {
        const char* what;
        int seat;
        bool master;
        std::optional<int> phase;
        GameLifecycleState lifecycle;
        std::string room;
        std::string starts;  // "kick", "pending kick", "lock" or ""
    };
    const auto waiting = GameLifecycleState::WaitingInRoom;
    const auto paused = GameLifecycleState::GamePaused;
    const auto playing = GameLifecycleState::GameInProgress;
    // Being master is needed throughout. A human can be kicked only at phase 0, while a pending
    // joiner can also be removed at phase 3 if the game is paused. A bot can be locked at phase 0,
    // but not in the room that counts as persistent.
    const std::vector<Case> cases = {
        {"a human", 2, true, 0, waiting, "Alpha", "kick"},
        {"not the master", 2, false, 0, waiting, "Alpha", ""},
        {"one's own seat", 1, true, 0, waiting, "Alpha", ""},
        {"a human outside phase 0", 2, true, 3, paused, "Alpha", ""},
        {"a human without a phase", 2, true, std::nullopt, waiting, "Alpha", ""},
        {"a pending joiner at phase 0", 3, true, 0, waiting, "Alpha", "pending kick"},
        {"a pending joiner while paused", 3, true, 3, paused, "Alpha", "pending kick"},
        {"a pending joiner during a deal", 3, true, 3, playing, "Alpha", ""},
        {"a pending joiner, not the master", 3, false, 0, waiting, "Alpha", ""},
        {"a bot", 4, true, 0, waiting, "Alpha", "lock"},
        {"a bot in a persistent room", 4, true, 0, waiting, " dravok", ""},
        {"a bot outside phase 0", 4, true, 2, paused, "Alpha", ""},
        {"a bot, not the master", 4, false, 0, waiting, "Alpha", ""},
    };
    for (const Case& c : cases) {
        // Phase, lifecycle and room are set before the row is made, so both its Setup and the
        // press see this case's values.
        GameData::GamePhase() = c.phase;
        GameData::LifecycleState() = c.lifecycle;
        stand->roomName = c.room;
        PlayerListItem* row = RowOf(c.seat, c.master);
        Press(*row);
        // The handler's record is read only once a hold is known to run. It tells a claim's kick
        // from a seated player's, which the hold flag alone cannot.
        std::string started = row->IsBotLockHoldInProgress()          ? "lock"
                              : !row->KickHandler()->IsHoldInProgress() ? ""
                              : row->KickHandler()->currentAssignment->HasPending() ? "pending kick"
                                                                                    : "kick";
        EXPECT_EQ(started, c.starts) << c.what;
        // The release is sent even where no hold began, and must then be harmless.
        Release(*row);
        EXPECT_FALSE(row->IsBotLockHoldInProgress() || row->KickHandler()->IsHoldInProgress()) << c.what;
    }
}

TEST_F(HoldControlsTest, ReleasesRestoreTheNameExactlyAndKickNobody) {
    PlayerListItem* row = RowOf(2);
    ui::Text& label = *row->playerNameText;

    Press(*row);
    // The countdown begins 0.5 s after the press, so this release comes before the label has
    // changed.
    Seconds(0.3);
    Release(*row);
    EXPECT_EQ(label.GetText(), "Ben");
    EXPECT_EQ(label.GetColor(), Palette::Accent::Gold);

    Press(*row);
    // 3.1 s into the five-second countdown leaves 1.9 s, which is shown rounded up as 2.
    Seconds(0.5 + 3.1);  // "Kick 2" shows
    EXPECT_EQ(label.GetText(), "Kick 2");
    EXPECT_EQ(label.GetColor(), Palette::Text::Emphasis);
    Release(*row);
    EXPECT_EQ(label.GetText(), "Ben");
    EXPECT_EQ(label.GetColor(), Palette::Accent::Gold);
    // A full hold takes 5.5 s, so a hold that survived the release would have kicked by now.
    Seconds(6);
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:bot+Eve@5 4:bot");
    EXPECT_TRUE(client->closed.empty());
}

TEST_F(HoldControlsTest, ACompletedKickHoldCountsDownAndKicksWhoeverHoldsTheSeat) {
    PlayerListItem* row = RowOf(2);
    Press(*row);
    Seconds(0.5);
    // The two extra frames carry the hold past its end. The label stays at "Kick 1", so no zero
    // appears in the list.
    std::vector<std::string> seen = CountdownSeen(*row->playerNameText, 5.0 + 2 * FrameSeconds);
    EXPECT_EQ(seen, (std::vector<std::string>{"Kick 5", "Kick 4", "Kick 3", "Kick 2", "Kick 1"}));
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:bot+Eve@5 4:bot");
    EXPECT_TRUE(log.Contains("[KickPlayer] Manual: replaced actor 2 at seat 2 with bot"));
    EXPECT_FALSE(row->KickHandler()->IsHoldInProgress());
    EXPECT_EQ(row->playerNameText->GetText(), "Kick 1");  // the page's rebuild replaces it

    // A pending joiner's hold removes the claim.
    GameData::LifecycleState() = GameLifecycleState::GamePaused;
    // At phase 3 a seated human could not be kicked, but a pending joiner can while the game is
    // paused.
    GameData::GamePhase() = 3;
    PlayerListItem* claimed = RowOf(3);
    Press(*claimed);
    // 0.5 s before the countdown, 5 s of countdown and two frames to pass the end.
    Seconds(5.5 + 2 * FrameSeconds);
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:bot 4:bot");
}

// The press is made while Ben still has his actor number and the hold ends after it is gone, so
// the seat's record at the end decides, not the one at the press.
TEST_F(HoldControlsTest, AKickHoldOnARecordThatLostItsActorKicksNobody) {
    PlayerListItem* row = RowOf(2);
    Press(*row);
    Seconds(2);
    // A snapshot arrives in which the seat's record has no actor any more.
    GameData::PlayerAssignments()[1].ActorNumber.reset();
    // With the 2 s before, this makes 6 s, more than the 5.5 s of a full hold.
    Seconds(4);
    EXPECT_FALSE(row->KickHandler()->IsHoldInProgress());
    EXPECT_FALSE(log.Contains("[KickPlayer]"));
    EXPECT_TRUE(client->closed.empty());
}

TEST_F(HoldControlsTest, TheSeatBarsHandlerStartsOnItsOwnPressOnlyWhenAKickIsAllowed) {
    // Comes before the first Create, whose result must be a HoldToKickHandler.
    HoldToKickHandler::InstallFactory();
    host::GameObject* bar = scene.CreateObject("Bar", canvas);
    auto* label = scene.CreateObject("Name", bar)->AddComponent<ui::Text>();
    auto* handler = dynamic_cast<HoldToKickHandler*>(GameTable::HoldToKickHandlerFactory::Create(*bar));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(GameTable::HoldToKickHandlerFactory::Create(*bar), handler);  // one per object
    handler->SetTextLabel(label);
    label->SetText("Ben");

    const auto& seats = GameData::PlayerAssignments();
    struct Case {
        const char* what;
        std::optional<PlayerAssignment> record;
        bool master;
        bool kick, pendingKick;
    };
    // A seat can have an actor number and still be marked as a bot. Such a seat is not open to a
    // kick.
    PlayerAssignment autoplay = Human(2, 2, "Ben");
    autoplay.IsBot = true;
    PlayerAssignment noActor = Human(2, 2, "Ben");
    noActor.ActorNumber.reset();
    const std::vector<Case> cases = {
        {"a human", seats[1], true, true, false},
        {"not the master", seats[1], false, false, false},
        {"one's own seat", seats[0], true, false, false},
        {"a pending joiner", seats[2], true, false, true},
        {"a bot", seats[3], true, false, false},
        {"a human's seat on autoplay", autoplay, true, false, false},
        {"a record without actor", noActor, true, false, false},
        {"no record", std::nullopt, true, false, false},
    };
    // The two static rules and the handler's answer to a press are checked against the same table,
    // so they cannot drift apart. The last argument, 1, is the local actor, which rules out the
    // master's own seat.
    for (const Case& c : cases) {
        EXPECT_EQ(HoldToKickHandler::CanKickPlayer(c.record, c.master, 1), c.kick) << c.what;
        EXPECT_EQ(HoldToKickHandler::CanKickPendingPlayer(c.record, c.master), c.pendingKick) << c.what;
        handler->UpdateContext(c.record, c.master, 1);
        Press(*handler);
        EXPECT_EQ(handler->IsHoldInProgress(), c.kick || c.pendingKick) << c.what;
        Release(*handler);
        EXPECT_FALSE(handler->IsHoldInProgress()) << c.what;
    }

    // Disabling the handler mid-countdown puts the name back.
    handler->UpdateContext(seats[1], true, 1);
    Press(*handler);
    // 0.75 s into the countdown leaves 4.25 s, shown as 5.
    Seconds(1.25);
    EXPECT_EQ(label->GetText(), "Kick 5");
    // The name must be back at once: no frame runs before the checks.
    handler->SetEnabled(false);
    EXPECT_EQ(label->GetText(), "Ben");
    EXPECT_FALSE(handler->IsHoldInProgress());
}

// Without a label the hold still starts and runs out, but its end changes no seat. The 7 s are
// well over the 5.5 s a full hold takes.
TEST_F(HoldControlsTest, AHandlerWithoutLabelNeverKicks) {
    auto* handler = scene.CreateObject("Bare", canvas)->AddComponent<HoldToKickHandler>();
    handler->UpdateContext(GameData::PlayerAssignments()[1], true, 1);
    Press(*handler);
    EXPECT_TRUE(handler->IsHoldInProgress());
    Seconds(7);
    EXPECT_FALSE(handler->IsHoldInProgress());
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:bot+Eve@5 4:bot");
}

TEST_F(HoldControlsTest, WithoutALobbyObjectAKickIsRefusedWithAWarning) {
    scene.Destroy(stand->GetGameObject());
    // The frame lets the destruction take effect before the kicks are tried.
    Frame();
    EXPECT_FALSE(HoldToKickHandler::ExecuteKick(scene, 2, kelvo_game_logic::KickReason::ManualKick));
    EXPECT_FALSE(HoldToKickHandler::ExecutePendingKick(scene, 5));
    EXPECT_TRUE(log.Contains("[HoldToKickHandler] Cannot execute kick - MatchMaking or NetworkKelvo not found"));
    EXPECT_TRUE(log.Contains("[HoldToKickHandler] Cannot execute pending kick - MatchMaking or NetworkKelvo not found"));
}

TEST_F(HoldControlsTest, TheBotLockHoldCountsDownAndTogglesTheLock) {
    PlayerListItem* row = RowOf(4);
    Press(*row);
    // After 0.3 s the name still stands; the next 0.2 s reach the start of the countdown.
    Seconds(0.3);
    EXPECT_EQ(row->playerNameText->GetText(), "Bot 4");
    Seconds(0.2);
    // The lock countdown lasts 3 s, against 5 s for a kick, after the same half second.
    std::vector<std::string> seen = CountdownSeen(*row->playerNameText, 3.0 + 2 * FrameSeconds);
    EXPECT_EQ(seen, (std::vector<std::string>{"Lock 3", "Lock 2", "Lock 1"}));
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:bot+Eve@5 4:bot(L)");
    EXPECT_FALSE(row->IsBotLockHoldInProgress());

    // Release while "Unlock 2" shows: the name and its colour come back, the lock stays.
    PlayerListItem* locked = RowOf(4);
    // This row was set up from the record that is now locked, so its hold counts down to
    // unlocking.
    Press(*locked);
    Seconds(0.5 + 1.5);
    EXPECT_EQ(locked->playerNameText->GetText(), "Unlock 2");
    Release(*locked);
    EXPECT_EQ(locked->playerNameText->GetText(), "Bot 4");
    EXPECT_EQ(locked->playerNameText->GetColor(), Palette::Accent::Gold);
    // Together with the 2 s held, this passes the 3.5 s of a full hold, so a hold still running
    // would have unlocked the bot.
    Seconds(3);
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:bot+Eve@5 4:bot(L)");
}

// The limit is applied at the press: a third lock never starts its hold, while a locked bot's hold
// runs as usual.
TEST_F(HoldControlsTest, WithTwoBotsLockedOnlyUnlockingCountsDown) {
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2, BotStatus::Locked), Bot(3, BotStatus::Locked), Bot(4)};
    PlayerListItem* unlocked = RowOf(4);
    Press(*unlocked);
    EXPECT_FALSE(unlocked->IsBotLockHoldInProgress());
    EXPECT_TRUE(log.Contains("Cannot lock bot at seat 4 - max locked bots reached"));
    // 4 s exceed the 3.5 s of a full lock hold, so a refused press that still counted would show
    // here.
    Seconds(4);
    EXPECT_EQ(unlocked->playerNameText->GetText(), "Bot 4");
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot(L) 3:bot(L) 4:bot");

    PlayerListItem* locked = RowOf(3);
    Press(*locked);
    Seconds(0.5);
    EXPECT_EQ(CountdownSeen(*locked->playerNameText, 3.0 + 2 * FrameSeconds),
              (std::vector<std::string>{"Unlock 3", "Unlock 2", "Unlock 1"}));
    // Only seat 3 is unlocked; the other locked bot keeps its lock.
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot(L) 3:bot 4:bot");
}

}  // namespace
}  // namespace kelvo_ui::testing
