// Seat records: defaults, display names, pending players and the probation window on the platform clock.
#include "game_model/player_assignment.h"

#include <gtest/gtest.h>

#include "game_model/kick_reason.h"
#include "game_model_fixture.h"
#include "platform/core/format.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::TimeSpan;

// Adds nothing to GameModelTest but a suite name. The `clock` that the probation test moves by
// hand is inherited from there.
class PlayerAssignmentTest : public GameModelTest {};

// A default record counts as human although nobody sits on it: IsBot is false and ActorNumber is
// empty. IsBot alone therefore does not show that a player is present.
TEST_F(PlayerAssignmentTest, NewRecordIsAnEmptyHumanSeat) {
    const PlayerAssignment seat;
    EXPECT_EQ(seat.LogicalPlayerId, 0);
    EXPECT_FALSE(seat.IsBot);
    EXPECT_FALSE(seat.ActorNumber.has_value());
    EXPECT_EQ(seat.BotStatus, BotStatus::Unlocked);
    EXPECT_FALSE(seat.HasPending());
    EXPECT_FALSE(seat.IsOnProbation);
    EXPECT_FALSE(seat.HasActiveProbation());
    EXPECT_EQ(seat.DisplayName(), "Player 0");
}

TEST_F(PlayerAssignmentTest, DisplayNameDependsOnBotAndActor) {
    struct Case {
        int seat;
        bool isBot;
        std::optional<int> actor;
        std::optional<std::string> nickname;
        const char* expected;
    };
    // A bot without an actor ignores its nickname ("Bot 3" even with "Sam"). Once a bot has an
    // actor it is named like a person, with " (B)" added. A blank or missing nickname falls back
    // to "Player" and the seat number.
    const Case cases[] = {
        {3, true, std::nullopt, std::nullopt, "Bot 3"},
        {3, true, std::nullopt, "Sam", "Bot 3"},
        {2, true, 7, "Sam", "Sam (B)"},
        {2, true, 7, "  ", "Player 2 (B)"},
        {2, true, 7, std::nullopt, "Player 2 (B)"},
        {1, false, 4, "Ana", "Ana"},
        {1, false, 4, "", "Player 1"},
    };
    for (const Case& c : cases) {
        PlayerAssignment seat;
        seat.LogicalPlayerId = c.seat;
        seat.IsBot = c.isBot;
        seat.ActorNumber = c.actor;
        seat.Nickname = c.nickname;
        EXPECT_EQ(seat.DisplayName(), c.expected);
    }
}

TEST_F(PlayerAssignmentTest, PendingNeedsAnActor) {
    PlayerAssignment seat;
    seat.LogicalPlayerId = 4;
    seat.PendingNickname = "Zoe";
    // The actor number decides whether somebody is pending, so a pending nickname alone gives no
    // name.
    EXPECT_FALSE(seat.PendingDisplayName().has_value());
    seat.PendingActorNumber = 9;
    EXPECT_EQ(seat.PendingDisplayName(), std::optional<std::string>("Zoe"));
    seat.PendingNickname = " ";
    EXPECT_EQ(seat.PendingDisplayName(), std::optional<std::string>("Pending 4"));
    // Filled in so that ClearPending has a value to reset in each of the three pending fields.
    seat.PendingUserId = "u9";
    seat.ClearPending();
    EXPECT_FALSE(seat.HasPending() || seat.PendingUserId || seat.PendingNickname);
}

// The remaining time is rounded up to whole seconds: after 0.9 s, 59.1 s are left and 60 is
// reported; after 59.5 s, 0.5 s is left and 1 is reported. It reaches 0 at exactly 60 s and never
// goes negative.
TEST_F(PlayerAssignmentTest, ProbationCountsWholeSecondsDownFromSixty) {
    PlayerAssignment seat;
    seat.IsBot = true;
    seat.StartProbation("u1", "Ana");
    EXPECT_TRUE(seat.HasActiveProbation());
    EXPECT_EQ(seat.ProbationStartTime, clock.UtcNow());
    EXPECT_EQ(seat.ProbationUserId, std::optional<std::string>("u1"));
    EXPECT_EQ(seat.ProbationNickname, std::optional<std::string>("Ana"));
    // Probation leaves the bot flag alone: the seat stays a bot's while its former player may
    // return.
    EXPECT_TRUE(seat.IsBot);

    EXPECT_EQ(seat.GetProbationSecondsRemaining(), 60);
    clock.Advance(TimeSpan::FromMilliseconds(900));
    EXPECT_EQ(seat.GetProbationSecondsRemaining(), 60);
    clock.Advance(TimeSpan::FromMilliseconds(58'600));  // 59.5 s in all
    EXPECT_EQ(seat.GetProbationSecondsRemaining(), 1);
    clock.Advance(TimeSpan::FromMilliseconds(500));
    EXPECT_EQ(seat.GetProbationSecondsRemaining(), 0);
    clock.Advance(TimeSpan::FromSeconds(100));
    EXPECT_EQ(seat.GetProbationSecondsRemaining(), 0);
    // Running out of time does not reset the flag. The record keeps its probation data until
    // ClearProbation is called, so callers must tell "on probation" from "probation still active".
    EXPECT_TRUE(seat.IsOnProbation);

    seat.ClearProbation();
    EXPECT_FALSE(seat.IsOnProbation || seat.ProbationStartTime || seat.ProbationUserId || seat.ProbationNickname);
    EXPECT_EQ(seat.GetProbationSecondsRemaining(), 0);
}

TEST_F(PlayerAssignmentTest, ProbationWithoutStartTimeIsNotActive) {
    PlayerAssignment seat;
    // With the flag set but no start time there is nothing to count from, so the record reports 0
    // seconds instead of failing.
    seat.IsOnProbation = true;
    EXPECT_FALSE(seat.HasActiveProbation());
    EXPECT_EQ(seat.GetProbationSecondsRemaining(), 0);
}

TEST_F(PlayerAssignmentTest, SeatEnumsPrintByName) {
    EXPECT_EQ(kelvo::platform::Format("{0} {1} {2}", BotStatus::Locked, KickReason::TurnTimeout,
                                      GameLifecycleState::GamePaused),
              "Locked TurnTimeout GamePaused");
}

}  // namespace
}  // namespace kelvo_game_logic::testing
