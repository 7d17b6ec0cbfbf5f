// The sampler's built-in self-check routines, run as part of the test suite, and their card helpers.
#include <gtest/gtest.h>

#include <algorithm>

#include "bot/search/hand_determinizer_tests.h"
#include "bot/search/sampler_positions.h"
#include "platform/core/errors.h"

namespace kelvo_bot_tests {
namespace {

using MCTS2_Standalone::Core::ISMCTS::Tests::HandDeterminizerTests;

// The routines read the match's trump and engaged seat through the biased probabilities; the fixture sets
// those of the position each routine builds.
class HandDeterminizerSelfChecksTest : public InformationSetTest {
protected:
    // The values go into the match data that GameData::Current hands out, not into the scenario,
    // so this must run before the routine that reads them. The engaged player counts from 1: 2 is
    // the player the log calls P1.
    static void MatchState(char trump, int engagedSeat) {
        auto& data = kelvo_game_logic::GameData::Current();
        data.PartFire = trump;
        data.EngagedPlayer = engagedSeat;
        data.GamePhase = 3;
    }
};

TEST_F(HandDeterminizerSelfChecksTest, RunAllPasses) {
    // Trump and engaged player must agree with the position RunAll builds, which the log below
    // shows as Fire: B with P1 engaged.
    MatchState('B', 2);
    // An exception from a routine stops the test here, because the log checks that follow assume a
    // complete run.
    ASSERT_NO_THROW(HandDeterminizerTests::RunAll());
    const auto messages = log.Messages();
    const std::vector<std::string> milestones{"=== HandDeterminizer Tests ===",
                                              "Test: DeterminizationDoesNotDuplicateCards",
                                              "  Generated 100 determinizations, none had duplicate cards.",
                                              "Test: EndgameScenario_2E_vs_2B",
                                              "  Generated 50 valid determinizations for endgame scenario.",
                                              "",
                                              "=== ISMCTS Integration Test ===",
                                              "Test: ISMCTS_EndgameScenario (Full ISMCTS with PUCT)",
                                              "═══ ISMCTS Analysis ═══",
                                              "▶ Selected: 2E",
                                              "✓ CORRECT: 2E selected (guarantees last trick win + 10pt bonus)",
                                              "",
                                              "All tests passed!"};
    auto at = messages.begin();
    for (const std::string& milestone : milestones) {
        // Each search starts where the previous milestone was found, so the milestones must appear
        // in this order, while other messages may stand between them. The starting point is not
        // moved past the match, so two equal neighbours in the list would be satisfied by one
        // message.
        at = std::find(at, messages.end(), milestone);
        ASSERT_NE(at, messages.end()) << milestone;
    }
    // The search above would accept further output after the closing line, so this check makes
    // sure it is the last message.
    EXPECT_EQ(messages.back(), "All tests passed!");
    // The whole board is matched as one piece of text, so the column spacing and the line order
    // count as well as the cards.
    EXPECT_TRUE(log.Contains("═══ Game State ═══\n"
                             "  Engaged: Player 1 (P1) | You are: ATTACKING\n"
                             "  Fire: B | Part Value: 80\n"
                             "  Part Score: 19-74\n"
                             "  Current Player: P1\n"
                             "  Hands (ground truth):\n"
                             "    P0 (Opp) :  11C   3C\n"
                             "    P1 (You) :   2E   2B\n"
                             "    P2 (Part):   4C   3E\n"
                             "    P3 (Opp) :  12C   4B\n"));
    EXPECT_TRUE(log.Contains("   #  Card      Us - Them    P(win)     Visits    VotePct\n"));
}

TEST_F(HandDeterminizerSelfChecksTest, TheTrumpBiasShowsInABatch) {
    // Player 1 is seat 0, which the routine reports as P0. With Espadas trump this gives P0 half
    // of an ordinary trump card's weight and P1 a quarter.
    MatchState('E', 1);
    HandDeterminizerTests::Test_TrumpBiasDistribution();
    EXPECT_TRUE(log.Contains("=== Test: Trump Bias Distribution ==="));
    EXPECT_TRUE(log.Contains("  P0 (engaged): 50.0%"));
    EXPECT_TRUE(log.Contains("  P1: 25.0%"));
    EXPECT_TRUE(log.Contains("  BASTOS (B) - Should be 0 (P3's known cards) - Total: 0\n"));
    EXPECT_TRUE(log.Contains("    Total distributed: 4800 (expected 4800)"));
    // The text is matched only up to the point where the measured figure would begin, because that
    // figure depends on the draw.
    EXPECT_TRUE(log.Contains("PASS: P0 has "));
    EXPECT_TRUE(log.Contains("Statistical test PASSED: Distribution matches expected bias weights."));
}

TEST_F(HandDeterminizerSelfChecksTest, CardHelpers) {
    EXPECT_EQ(HandDeterminizerTests::ParseCard("12C"), GC("12C"));
    EXPECT_EQ(HandDeterminizerTests::ParseMCTSCard("1O"), Card::FromString("1O"));
    // The deck has no nines, so a well-formed name with an unused value is refused, and so is a
    // suit letter without a value.
    EXPECT_THROW(HandDeterminizerTests::ParseCard("9C"), kelvo::platform::ArgumentException);
    EXPECT_THROW(HandDeterminizerTests::ParseCard("C"), kelvo::platform::ArgumentException);
    // The cards come back in the order they were given, with no sorting by suit or strength.
    EXPECT_EQ(HandDeterminizerTests::CreateDeck({"3C", "10B"}).GetCards(), Cards("3C 10B"));
    EXPECT_EQ(HandDeterminizerTests::CreateKelvoDeck({"3C", "10B"}), GDeck("3C 10B"));
    SamplerScenario endgame = MakeEndgame();
    EXPECT_FALSE(HandDeterminizerTests::HasDuplicateCards(*endgame.State));
    // Seat 1 already holds 2E, so this second copy is the duplicate. It lies in the perspective's
    // own hand and another seat's, which shows that the search covers the perspective's cards too.
    endgame.State->PlayerDecks[3]->AddCard(Card::FromString("2E"));
    EXPECT_TRUE(HandDeterminizerTests::HasDuplicateCards(*endgame.State));
}

}  // namespace
}  // namespace kelvo_bot_tests
