// The history header's checks and copies, and the participants it lists.
#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/core/time.h"
#include "telemetry/game_stack.h"
#include "telemetry/game_stack_header.h"

namespace kelvo_game_logic::Infrastructure::Logging {
namespace {

using kelvo::platform::ArgumentException;
using kelvo::platform::DateTime;
using kelvo::platform::DateTimeKind;
using kelvo::platform::Guid;

// Checks what a history header refuses, what it copies and what time it takes, then how a stack
// behaves when it is reset under another header. The virtual clock stands still unless a test
// advances it, so times can be compared for exact equality.
class GameStackHeaderTest : public ::testing::Test {
protected:
    void SetUp() override { kelvo::platform::Clock::SetCurrent(&clock); }
    kelvo::platform::VirtualClock clock;
};

TEST_F(GameStackHeaderTest, MissingPartsAreRefusedInOrder) {
    struct Case {
        Guid gameId;
        std::optional<std::string> mode;
        std::optional<std::string> seed;
        std::string message;
        std::string param;
    };
    const Guid id = Guid::NewGuid();
    // Several cases lack more than one part, which pins the order of the checks: game id, then
    // mode, then seed. The third has a blank mode and no seed, and the mode is reported.
    // Whitespace counts as missing.
    const std::vector<Case> cases{
        {Guid(), std::nullopt, std::nullopt, "GameId must be provided.", "gameId"},
        {id, std::nullopt, "1", "Mode must be provided.", "mode"},
        {id, " \t", std::nullopt, "Mode must be provided.", "mode"},
        {id, "LOCAL", std::nullopt, "RNG seed must be provided.", "rngSeed"},
        {id, "LOCAL", "  ", "RNG seed must be provided.", "rngSeed"},
    };
    for (const Case& c : cases) {
        try {
            GameStackHeader(c.gameId, c.mode, c.seed);
            // Reached only when the constructor accepts the parts, so a missing exception fails
            // the test.
            ADD_FAILURE() << c.message;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.ParamName(), c.param);
        }
    }
}

TEST_F(GameStackHeaderTest, CreationTimeDefaultsToNowAndParticipantsAreCopied) {
    std::vector<GameParticipant> seats{GameParticipant(1, "u1", "Sam", false), GameParticipant(2, std::nullopt, std::nullopt, true)};
    const GameStackHeader header(Guid::NewGuid(), "ONLINE", "17", seats);
    // Emptying the source list shows that the header holds its own copy of the two seats.
    seats.clear();
    EXPECT_EQ(header.CreatedAtUtc(), clock.UtcNow());
    EXPECT_EQ(header.Mode(), "ONLINE");
    EXPECT_EQ(header.RngSeed(), "17");
    ASSERT_EQ(header.Participants().size(), 2u);
    // An absent user id or nickname reads back as empty text, so callers of these getters need no
    // null check.
    EXPECT_EQ(header.Participants()[1].UserId(), "");
    EXPECT_EQ(header.Participants()[1].Nickname(), "");
    EXPECT_TRUE(header.Participants()[1].IsBot());

    // An explicit time wins over the clock.
    const DateTime given(2025, 3, 1, 8, 30, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(GameStackHeader(Guid::NewGuid(), "LOCAL", "0", {}, given).CreatedAtUtc(), given);
}

TEST_F(GameStackHeaderTest, StackResetsUnderANewHeader) {
    GameStack stack(GameStackHeader(Guid::NewGuid(), "LOCAL", "0"));
    EXPECT_EQ(stack.ResetVersion(), 1);
    const Guid next = Guid::NewGuid();
    // Moves time on between construction and reset; otherwise the last check would also pass if
    // the reset kept the old time.
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(3));
    stack.Reset(GameStackHeader(next, "LOCAL", "5"));
    EXPECT_EQ(stack.ResetVersion(), 2);
    EXPECT_EQ(stack.Header().GameId(), next);
    EXPECT_EQ(stack.LastResetAtUtc(), clock.UtcNow());
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Logging
