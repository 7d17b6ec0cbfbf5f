/*
 * Checks the seating rules, which are static functions working on a plain list of seat records
 * passed in by the caller. Small builders make bot, human and probation records, the rules change
 * the list in place, and the tests read the changed records back. Seats are addressed by the
 * LogicalPlayerId stored in the record, while the tests index the list from 0, so seats[2] is seat
 * 3 only when the list is in seat order. Probation depends on the process-wide current clock,
 * which has to be installed before a probation record is built and is then moved by hand.
 */
#include "game_model/room_seating_logic.h"

#include <gtest/gtest.h>

#include "game_model/room_settings.h"
#include "platform/core/time.h"

using namespace kelvo_game_logic;
using kelvo::platform::Clock;
using kelvo::platform::TimeSpan;
using kelvo::platform::VirtualClock;

namespace {

class RoomSeatingLogicTest : public ::testing::Test {
protected:
    // StartProbation takes its start time from the current clock, so the virtual one must be in
    // place before OnProbation is called. GoogleTest builds a new fixture for each test, hence a
    // new clock to install each time.
    void SetUp() override { Clock::SetCurrent(&clock); }

    static PlayerAssignment Bot(int seat, BotStatus status = BotStatus::Unlocked) {
        PlayerAssignment a;
        a.LogicalPlayerId = seat;
        a.IsBot = true;
        a.BotStatus = status;
        return a;
    }
    // The user id is derived from the name, so two records built with the same name are the same
    // person even with different actor numbers. The resume test relies on this.
    static PlayerAssignment Human(int seat, int actor, std::string name) {
        PlayerAssignment a;
        a.LogicalPlayerId = seat;
        a.ActorNumber = actor;
        a.UserId = "id-" + name;
        a.Nickname = name;
        return a;
    }
    // Built on a bot record because a seat on probation is played by a bot until its player
    // returns or the time runs out.
    static PlayerAssignment OnProbation(int seat, std::string name) {
        PlayerAssignment a = Bot(seat);
        a.StartProbation("id-" + name, name);
        return a;
    }

    VirtualClock clock;
};

TEST_F(RoomSeatingLogicTest, AtMostTwoBotsAreLocked) {
    auto seats = RoomSeatingLogic::CreateDefaultBots();
    EXPECT_TRUE(RoomSeatingLogic::ToggleBotLockStatus(seats, 1));
    EXPECT_TRUE(RoomSeatingLogic::ToggleBotLockStatus(seats, 2));
    // Seats 1 and 2 already use up both locks. Unlocking is allowed at the limit and frees a lock,
    // which is why seat 3 succeeds after seat 2 is toggled back.
    EXPECT_FALSE(RoomSeatingLogic::ToggleBotLockStatus(seats, 3));
    EXPECT_TRUE(RoomSeatingLogic::ToggleBotLockStatus(seats, 2));  // unlock
    EXPECT_TRUE(RoomSeatingLogic::ToggleBotLockStatus(seats, 3));
    EXPECT_EQ(2, RoomSeatingLogic::CountLockedBots(seats));
    seats[3] = Human(4, 9, "Ana");
    EXPECT_FALSE(RoomSeatingLogic::ToggleBotLockStatus(seats, 4));  // not a bot
}

TEST_F(RoomSeatingLogicTest, PendingJoinersTakeTheLowestFreeBotSeat) {
    // The list is deliberately out of seat order: seat 4 is at index 1 and seat 2 at index 2.
    // Lowest means the lowest seat number, so the first joiner lands at index 2 and the second at
    // index 1.
    RoomSeatingLogic::Seats seats{Human(1, 1, "Ana"), Bot(4), Bot(2), OnProbation(3, "Bob")};
    clock.Advance(TimeSpan::FromSeconds(120));  // probation over, but the seat is still held
    EXPECT_TRUE(RoomSeatingLogic::TryAddPendingPlayer(seats, 7, "id-Cy", "Cy"));
    EXPECT_EQ(7, seats[2].PendingActorNumber);
    // Seat 4 is still free here, so the refusal comes from actor 7 already being pending.
    EXPECT_FALSE(RoomSeatingLogic::TryAddPendingPlayer(seats, 7, "id-Cy", "Cy"));
    EXPECT_TRUE(RoomSeatingLogic::TryAddPendingPlayer(seats, 8, "id-Di", "Di"));
    EXPECT_EQ(8, seats[1].PendingActorNumber);
    EXPECT_FALSE(RoomSeatingLogic::TryAddPendingPlayer(seats, 9, "id-Ed", "Ed"));  // no seat left
    EXPECT_EQ(2, RoomSeatingLogic::CountPendingPlayers(seats));
}

TEST_F(RoomSeatingLogicTest, PendingSeatSwaps) {
    RoomSeatingLogic::Seats seats{Human(1, 1, "Ana"), Bot(2), Bot(3, BotStatus::Locked), Bot(4)};
    ASSERT_TRUE(RoomSeatingLogic::TryAddPendingPlayer(seats, 7, "id-Cy", "Cy"));  // seat 2
    // Asking for the seat one already holds counts as success, so a repeated request is harmless.
    EXPECT_TRUE(RoomSeatingLogic::TrySwapPendingSeat(seats, 7, 2));              // own seat: no change
    EXPECT_FALSE(RoomSeatingLogic::TrySwapPendingSeat(seats, 7, 3));             // locked bot
    EXPECT_FALSE(RoomSeatingLogic::TrySwapPendingSeat(seats, 7, 1));             // human
    EXPECT_FALSE(RoomSeatingLogic::TrySwapPendingSeat(seats, 8, 4));             // not pending
    seats[3] = OnProbation(4, "Bob");
    EXPECT_FALSE(RoomSeatingLogic::TrySwapPendingSeat(seats, 7, 4));             // probation
    seats[3] = Bot(4);
    seats[3].PendingActorNumber = 8;
    EXPECT_FALSE(RoomSeatingLogic::TrySwapPendingSeat(seats, 7, 4));             // another joiner
    seats[3].ClearPending();
    // The whole pending record moves: seat 2 is emptied and the nickname arrives with the actor
    // number.
    EXPECT_TRUE(RoomSeatingLogic::TrySwapPendingSeat(seats, 7, 4));
    EXPECT_FALSE(seats[1].HasPending());
    EXPECT_EQ(7, seats[3].PendingActorNumber);
    EXPECT_EQ("Cy", seats[3].PendingNickname);
}

TEST_F(RoomSeatingLogicTest, MergeSeatsJoinersAndDropsThoseWhoseSeatWasTaken) {
    RoomSeatingLogic::Seats seats{Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    ASSERT_TRUE(RoomSeatingLogic::TryAddPendingPlayer(seats, 7, "id-Cy", "Cy"));
    ASSERT_TRUE(RoomSeatingLogic::TryAddPendingPlayer(seats, 8, "id-Di", "Di"));
    seats[2] = Human(3, 5, "Eve");  // seat 3 became human meanwhile
    // Puts a joiner on a seat that is no longer a bot's. The merge must keep Eve there and still
    // clear the pending entry, so that no joiner is left waiting afterwards.
    seats[2].PendingActorNumber = 8;
    RoomSeatingLogic::MergePendingIntoActive(seats);
    EXPECT_FALSE(seats[1].IsBot);
    EXPECT_EQ(7, seats[1].ActorNumber);
    EXPECT_EQ("Cy", seats[1].Nickname);
    EXPECT_EQ("Eve", seats[2].Nickname);
    EXPECT_EQ(0, RoomSeatingLogic::CountPendingPlayers(seats));
}

TEST_F(RoomSeatingLogicTest, StartAndResume) {
    RoomSeatingLogic::Seats three{Human(1, 1, "Ana"), Human(2, 2, "Bob"), Human(3, 3, "Cy")};
    // Four seats pass with the same argument further down, although only one of them holds a
    // seated human. What is refused here is the list of three seats.
    EXPECT_FALSE(RoomSeatingLogic::CanStartGame(three, 2));
    RoomSeatingLogic::Seats seats{Human(1, 1, "Ana"), Bot(2), Human(3, 3, "Cy"), Bot(4)};
    EXPECT_TRUE(RoomSeatingLogic::CanStartGame(seats));
    RoomSeatingLogic::Seats withProbation{Human(1, 1, "Ana"), Bot(2), OnProbation(3, "Cy"), Bot(4)};
    EXPECT_TRUE(RoomSeatingLogic::CanStartGame(withProbation, 2));

    // A copy taken before any change. It has humans on seats 1 and 3 and bots on seats 2 and 4,
    // and the later line-ups are compared with it.
    const auto original = seats;
    EXPECT_TRUE(RoomSeatingLogic::CanResumeGame(&seats, &original));
    // A seat on probation does not prevent starting a game, but it does block resuming one while
    // its player still has time to return.
    EXPECT_FALSE(RoomSeatingLogic::CanResumeGame(&withProbation, &original));  // time left
    EXPECT_FALSE(RoomSeatingLogic::CanResumeGame(&seats, nullptr));

    auto replacedByBot = seats;
    replacedByBot[2] = Bot(3);
    replacedByBot[1] = Human(2, 4, "Dan");  // a new human on a seat a bot held
    EXPECT_FALSE(RoomSeatingLogic::CanResumeGame(&replacedByBot, &original));
    replacedByBot[1] = Bot(2);
    replacedByBot[3] = Human(4, 5, "Eve");
    replacedByBot[2] = Human(3, 9, "Cy");  // Cy back with a new actor: matched by user id
    EXPECT_FALSE(RoomSeatingLogic::CanResumeGame(&replacedByBot, &original));  // Eve on a bot's seat
    replacedByBot[3] = Bot(4);
    EXPECT_TRUE(RoomSeatingLogic::CanResumeGame(&replacedByBot, &original));
    replacedByBot[2] = Human(3, 9, "Zed");
    EXPECT_FALSE(RoomSeatingLogic::CanResumeGame(&replacedByBot, &original));  // a different human

    auto pending = seats;
    // A joiner waiting on a bot seat blocks the resume even though the seated line-up equals the
    // original.
    pending[1].PendingActorNumber = 8;
    EXPECT_FALSE(RoomSeatingLogic::CanResumeGame(&pending, &original));
}

TEST_F(RoomSeatingLogicTest, CountsOfOccupiedSeats) {
    RoomSeatingLogic::Seats seats{Human(1, 1, "Ana"), Bot(2, BotStatus::Locked), Bot(3), Bot(4)};
    seats[2].PendingActorNumber = 7;
    // Ana, the locked bot and the bot with a joiner count as occupied, which leaves seat 4. The
    // unlocked count and the first unlocked seat ignore joiners, so they still include seat 3.
    EXPECT_EQ(3, RoomSeatingLogic::CountOccupiedSeats(seats));
    EXPECT_EQ(0, RoomSeatingLogic::CountOccupiedSeats(nullptr));
    EXPECT_EQ(2, RoomSeatingLogic::CountUnlockedBots(seats));
    EXPECT_EQ(1, RoomSeatingLogic::CountAvailableForPending(seats));
    EXPECT_EQ(3, RoomSeatingLogic::GetFirstUnlockedBotSeat(seats));
}

TEST_F(RoomSeatingLogicTest, ProbationSeatsAreFoundReclaimedExpiredAndSwept) {
    RoomSeatingLogic::Seats seats{Human(1, 1, "Ana"), OnProbation(2, "Bob"), OnProbation(3, "Cy"), Bot(4)};
    EXPECT_EQ(nullptr, RoomSeatingLogic::GetProbationSeatForNickname(seats, std::string()));
    EXPECT_EQ(&seats[1], RoomSeatingLogic::GetProbationSeatForNickname(seats, "Bob"));
    // With no original line-up given, the nickname on the probation record is enough. The result
    // is the seat number, and the seat becomes human with the new actor.
    EXPECT_EQ(2, RoomSeatingLogic::TryReclaimSeat(seats, nullptr, "Bob", 12, "id-Bob"));
    EXPECT_FALSE(seats[1].IsBot);
    EXPECT_FALSE(seats[1].IsOnProbation);
    EXPECT_EQ(12, seats[1].ActorNumber);

    clock.Advance(TimeSpan::FromSeconds(60));
    EXPECT_EQ(nullptr, RoomSeatingLogic::GetProbationSeatForNickname(seats, "Cy"));
    // The full 60 seconds have passed, so seat 3 expires. Seat 2 is not counted because reclaiming
    // it ended its probation.
    EXPECT_EQ(1, RoomSeatingLogic::ExpireProbationSeats(seats));
    EXPECT_FALSE(seats[2].IsOnProbation);
    EXPECT_TRUE(seats[2].IsBot);

    // These probations start after the clock was moved, so they still have all their time. They
    // are cleared because the player's name is missing from the given list: Ana goes first, then
    // Bob once the list is empty.
    RoomSeatingLogic::Seats more{OnProbation(1, "Ana"), OnProbation(2, "Bob"), Bot(3), Bot(4)};
    EXPECT_EQ((std::vector<int>{1}), RoomSeatingLogic::ClearStaleProbations(more, {"Bob"}));
    EXPECT_EQ((std::vector<int>{2}), RoomSeatingLogic::ClearStaleProbations(more, {}));
    EXPECT_TRUE(more[0].IsBot);
    EXPECT_EQ(BotStatus::Unlocked, more[1].BotStatus);
}

TEST_F(RoomSeatingLogicTest, ReturningOriginalPlayersReclaimOnlyFreeBotSeats) {
    const RoomSeatingLogic::Seats original{Human(1, 1, "Ana"), Human(2, 2, "Bob"), Bot(3), Bot(4)};
    RoomSeatingLogic::Seats seats{Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    EXPECT_TRUE(RoomSeatingLogic::IsReturningOriginalPlayer(seats, &original, "Bob"));
    EXPECT_FALSE(RoomSeatingLogic::CanReclaimSeat(seats, &original, "Zed"));
    // A joiner waiting on Bob's old seat takes precedence over his return, and the seat is his
    // again once the joiner is cleared.
    seats[1].PendingActorNumber = 5;
    EXPECT_FALSE(RoomSeatingLogic::IsReturningOriginalPlayer(seats, &original, "Bob"));
    EXPECT_EQ(-1, RoomSeatingLogic::TryReclaimOriginalSeat(seats, &original, "Bob", 9, "id-Bob"));
    seats[1].ClearPending();
    // No seat is on probation here, so the reclaim goes by the original line-up.
    EXPECT_EQ(2, RoomSeatingLogic::TryReclaimSeat(seats, &original, "Bob", 9, "id-Bob"));
    EXPECT_EQ("Bob", seats[1].Nickname);
    EXPECT_EQ(-1, RoomSeatingLogic::TryReclaimSeat(seats, &original, "", 9, "x"));
}

TEST_F(RoomSeatingLogicTest, KicksAndSwaps) {
    RoomSeatingLogic::Seats seats{Human(1, 1, "Ana"), Human(2, 2, "Bob"), Bot(3), Bot(4, BotStatus::Locked)};
    // The second argument is the one to be removed. Naming oneself, or a number nobody has,
    // changes nothing and returns false.
    EXPECT_FALSE(RoomSeatingLogic::KickPlayer(seats, 1, 1));
    EXPECT_FALSE(RoomSeatingLogic::KickPlayer(seats, 42, 1));
    EXPECT_TRUE(RoomSeatingLogic::KickPlayer(seats, 2, 1));
    EXPECT_TRUE(seats[1].IsBot);
    EXPECT_FALSE(seats[1].Nickname.has_value());
    EXPECT_FALSE(RoomSeatingLogic::TrySwapPlayerToSeat(seats, 1, 4));  // locked
    EXPECT_TRUE(RoomSeatingLogic::TrySwapPlayerToSeat(seats, 1, 3));
    // After the swap the record at index 0 carries seat number 3 and the one at index 2 carries 1.
    // From here on an index no longer tells the seat number.
    EXPECT_EQ(3, seats[0].LogicalPlayerId);
    EXPECT_EQ(1, seats[2].LogicalPlayerId);
    // Seat 2 is free because of the kick above. A blank nickname is stored as none, and the seat
    // then refuses a second player.
    EXPECT_TRUE(RoomSeatingLogic::TryAssignPlayerToSeat(seats, 2, 6, "id-Fay", "  "));
    EXPECT_FALSE(seats[1].Nickname.has_value());
    EXPECT_FALSE(RoomSeatingLogic::TryAssignPlayerToSeat(seats, 2, 7, "id-Gil", "Gil"));
}

}  // namespace
