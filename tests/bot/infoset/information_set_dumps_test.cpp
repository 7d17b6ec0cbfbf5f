// The information set's setters for hand-built scenarios and its plain dumps.
#include <gtest/gtest.h>

#include "bot/information_set_fixture.h"

namespace kelvo_bot_tests {
namespace {

// Checks the setters that build a scenario by hand, and the printed dumps, against a deal of two
// cards per seat that SetUp makes anew for each test. Seats run from 1 to 4 and perspectives from
// 0 to 3, where perspective p belongs to seat p + 1. The dumps go to the captured standard output,
// which is cleared before a dump so that the comparison can start at its first character.
class InformationSetDumpsTest : public InformationSetTest {
protected:
    void SetUp() override {
        InformationSetTest::SetUp();
        info.Initialize({GDeck("1O 3O"), GDeck("12C 4B"), GDeck("4C 3E"), GDeck("11C 2E")});
    }
    InformationSetManager info;
};

TEST_F(InformationSetDumpsTest, SetCardProbabilityReachesEveryPerspectiveButTheSeatsOwn) {
    // Narrowing perspective 0 to 12C makes 4B impossible there, so the next call has to add the
    // card as well as set its probability.
    info.SetPossibleCardsForPlayer(0, 2, GDeck("12C"));
    info.SetCardProbability(2, GC("4B"), 0.4f);
    for (int perspective : {0, 2, 3}) {
        const float* p = info.GetCardProbabilitiesForPerspective(perspective).at(2).Find(GC("4B"));
        ASSERT_NE(p, nullptr) << perspective;
        EXPECT_FLOAT_EQ(*p, 0.4f);
        EXPECT_TRUE(HasCard(info.GetPossibleCardsForPerspective(perspective).at(2), GC("4B")));
    }
    EXPECT_EQ(GNames(info.GetPossibleCardsForPerspective(0).at(2)), "12C 4B");  // added once, at the end
    EXPECT_EQ(*info.GetCardProbabilitiesForPerspective(1).at(2).Find(GC("4B")), 1.0f);  // the seat's own view

    info.SetCardProbabilityForPerspective(3, 1, GC("1O"), 0.25f);
    EXPECT_FLOAT_EQ(*info.GetCardProbabilitiesForPerspective(3).at(1).Find(GC("1O")), 0.25f);
    EXPECT_NE(*info.GetCardProbabilitiesForPerspective(2).at(1).Find(GC("1O")), 0.25f);

    // Seat 5, perspective 4 and seat 0 are out of range; comparing with a full copy shows that
    // such calls leave the probabilities untouched.
    const InformationSetManager before = info;
    info.SetCardProbability(5, GC("1O"), 0.5f);
    info.SetCardProbabilityForPerspective(4, 1, GC("1O"), 0.5f);
    info.SetCardProbabilityForPerspective(0, 0, GC("1O"), 0.5f);
    for (int perspective = 0; perspective < 4; ++perspective) {
        EXPECT_EQ(info.GetCardProbabilitiesForPerspective(perspective), before.GetCardProbabilitiesForPerspective(perspective));
    }
}

TEST_F(InformationSetDumpsTest, PlainDumps) {
    info.UpdateAfterCardPlayed(2, GC("12C"), GCards("12C"), 'B');
    out.Clear();
    // PrintDebugInfo takes a seat number: 1 shows the hand 1O 3O of seat 1. LogPerspectiveState
    // below takes a perspective index, so its 1 is the view of seat 2.
    info.PrintDebugInfo(5);
    EXPECT_EQ(out.Text(), "Print Bot Data\nInvalid MyLogicalPlayerId\n");
    out.Clear();
    info.PrintDebugInfo(1);
    const std::string first = out.Text();
    EXPECT_EQ(first.rfind("Print Bot Data\nBot Data from Player 1's Perspective:\nPossible Cards for Each Player:\n"
                          "  Player 1: 1O-3O\n  Player 2: ",
                          0),
              0u);
    EXPECT_NE(first.find("\nPlayed Cards: 2-12C \n"), std::string::npos);

    out.Clear();
    // The mixed order is deliberate: the log groups by suit and sorts by falling number, so an ace
    // comes last. Seat 4 shows 38 possible cards, the deck of 40 less the 12C and 4B dealt to seat
    // 2, whose own count is 1 after playing 12C.
    info.SetPossibleCardsForPlayer(1, 1, GDeck("3C 11C 1O 2E 12E"));
    info.SetPossibleCardsForPlayer(1, 3, GDeck(""));
    info.LogPerspectiveState(1, "Check");
    EXPECT_EQ(out.Text().rfind("[InfoSet P1] === Check ===\n"
                               "  P0: 2 actual, 5 possible: 11C 3C | 12E 2E | 1O\n"
                               "  P1: 1 actual, 1 possible: 4B\n"
                               "  P2: 2 actual, 0 possible: (empty)\n"
                               "  P3: 2 actual, 38 possible: 12B 11B 10B 7B 6B 5B 3B 2B 1B | ",
                               0),
              0u)
        << out.Text();
    out.Clear();
    info.LogPerspectiveStateWithRules(1, "Check");
    EXPECT_EQ(out.Text().rfind("[InfoSet P1] === Check ===\nRules Applied: None\n  P0: 2 actual", 0), 0u);
    out.Clear();
    // A perspective out of range prints nothing here, whereas PrintDebugInfo prints a message.
    info.LogPerspectiveState(4, "Nothing");
    EXPECT_EQ(out.Text(), "");
}

}  // namespace
}  // namespace kelvo_bot_tests
