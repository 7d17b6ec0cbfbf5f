// Bidding constraints: adding, settling by play, hand checks and the constraints section of the bot data.
#include <gtest/gtest.h>

#include "bot/infoset/determinization_constraints.h"
#include "bot/bot_fixture.h"
#include "platform/core/errors.h"

namespace kelvo_bot_tests {
namespace {

using MCTS2_Standalone::InformationSet::CardConstraint;
using MCTS2_Standalone::InformationSet::ConstraintRemovalEvent;
using MCTS2_Standalone::InformationSet::ConstraintRemovalReason;
using MCTS2_Standalone::InformationSet::DeterminizationConstraints;
using Type = CardConstraint::ConstraintType;
using GameCard = kelvo_game_logic::Card;

// Drives the store of bidding constraints through its public calls: a constraint is added for a
// seat, struck when a played card settles it, checked against a candidate hand, and written to and
// read back from text. Calls and the text form number the seats 1 to 4, while ToString and the log
// count from 0, so seat 3 is "P3" in the text but "P2" in a message. Each test builds its own
// store, so nothing carries over between them; the fixture supplies the log that the messages are
// looked up in.
class DeterminizationConstraintsTest : public BotTest {};

TEST_F(DeterminizationConstraintsTest, AddingKeepsTheFirstOfATypeAndIgnoresBadSeats) {
    DeterminizationConstraints constraints;
    constraints.AddConstraint(2, Type::MustHaveAce, 5);
    // A second constraint of the same type for the same seat is dropped rather than merged: the 5
    // of the first call stays and the 9 is lost. A different type is appended, which gives two
    // entries in the order they were added.
    constraints.AddConstraint(2, Type::MustHaveAce, 9);
    constraints.AddConstraint(2, Type::IsBidder, 11);
    ASSERT_EQ(constraints.GetConstraintsForPlayer(2).size(), 2u);
    EXPECT_EQ(constraints.GetConstraintsForPlayer(2)[0], (CardConstraint{Type::MustHaveAce, 2, 5}));
    EXPECT_EQ(constraints.GetConstraintsForPlayer(2)[1].Type, Type::IsBidder);

    // Seats 0 and 5 lie just outside the range on either side. Adding for them does nothing, and
    // asking about them gives an empty list or false instead of throwing.
    constraints.AddConstraint(0, Type::MustHaveAce, 1);
    constraints.AddConstraint(5, Type::MustHaveAce, 1);
    EXPECT_TRUE(constraints.GetConstraintsForPlayer(0).empty());
    EXPECT_TRUE(constraints.GetConstraintsForPlayer(5).empty());
    EXPECT_FALSE(constraints.HasConstraints(5));
    EXPECT_TRUE(constraints.HasConstraints(2));
    EXPECT_FALSE(log.Contains("[Constraints]"));  // quiet unless verbose
}

TEST_F(DeterminizationConstraintsTest, PlayedAcesSettleAceConstraintsOnly) {
    DeterminizationConstraints constraints;
    constraints.EnableVerboseLogging = true;
    constraints.AddConstraint(3, Type::MustHaveAce, 4);
    constraints.AddConstraint(3, Type::IsBidder, 6);
    constraints.AddConstraint(1, Type::DoesNotHaveAce, 2);
    constraints.AddConstraint(4, Type::MustHaveAce, 8);
    EXPECT_TRUE(log.Contains("[Constraints] Added constraint: P2 MustHaveAce"));

    // Any ace settles the ace constraints of the seat that played it. Seat 3 loses MustHaveAce but
    // keeps IsBidder, which no card settles, and the returned list holds just what this call
    // removed.
    const auto events = constraints.RemoveConstraintsSatisfiedBy(3, GameCard(1, 'O'));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (ConstraintRemovalEvent{3, Type::MustHaveAce, ConstraintRemovalReason::Satisfied, "played 1O"}));
    EXPECT_EQ(events[0].ToString(), "P2 MustHaveAce removed (SATISFIED): played 1O");
    EXPECT_TRUE(log.Contains("[Constraints] Constraint removed: P2 MustHaveAce - satisfied by playing 1O"));
    ASSERT_EQ(constraints.GetConstraintsForPlayer(3).size(), 1u);
    EXPECT_EQ(constraints.GetConstraintsForPlayer(3)[0].Type, Type::IsBidder);

    // DoesNotHaveAce is settled by an ace as well, since that card can no longer be in the hand. A
    // 3 settles nothing, and seat 7 yields an empty list.
    EXPECT_EQ(constraints.RemoveConstraintsSatisfiedBy(1, GameCard(1, 'B')).size(), 1u);
    EXPECT_TRUE(constraints.GetConstraintsForPlayer(1).empty());
    EXPECT_TRUE(constraints.RemoveConstraintsSatisfiedBy(4, GameCard(3, 'C')).empty());
    EXPECT_TRUE(constraints.RemoveConstraintsSatisfiedBy(7, GameCard(1, 'C')).empty());
    EXPECT_EQ(constraints.GetConstraintsForPlayer(4).size(), 1u);

    constraints.Clear();
    EXPECT_TRUE(log.Contains("[Constraints] All constraints cleared"));
    EXPECT_FALSE(constraints.HasConstraints(3));
}

TEST_F(DeterminizationConstraintsTest, SatisfactionRulesAndHandCheck) {
    EXPECT_TRUE((CardConstraint{Type::DoesNotHaveAce, 1, 0}).IsSatisfiedBy(GameCard(1, 'E')));
    EXPECT_FALSE((CardConstraint{Type::IsBidder, 1, 0}).IsSatisfiedBy(GameCard(1, 'E')));
    // A type value beyond the named ones counts as satisfied, even by a 2.
    EXPECT_TRUE((CardConstraint{static_cast<Type>(7), 1, 0}).IsSatisfiedBy(GameCard(2, 'E')));
    EXPECT_EQ((CardConstraint{Type::MustHaveAce, 1, 0}).RequiredCardValue(), 1);
    // -1 means that the type asks for no particular card value.
    EXPECT_EQ((CardConstraint{Type::IsBidder, 1, 0}).RequiredCardValue(), -1);
    EXPECT_EQ((CardConstraint{Type::IsBidder, 4, 0}).ToString(), "IsBidder for P3");

    DeterminizationConstraints constraints;
    constraints.AddConstraint(2, Type::MustHaveAce, 0);
    // One ace among the cards is enough for MustHaveAce. A seat without constraints, or out of
    // range, accepts even an empty hand.
    EXPECT_TRUE(constraints.ValidateHand(2, {GameCard(3, 'O'), GameCard(1, 'B')}));
    EXPECT_FALSE(constraints.ValidateHand(2, {GameCard(3, 'O')}));
    EXPECT_TRUE(constraints.ValidateHand(3, {}));
    EXPECT_TRUE(constraints.ValidateHand(9, {}));
}

TEST_F(DeterminizationConstraintsTest, TextRoundTripAndReaderForms) {
    DeterminizationConstraints constraints;
    constraints.AddConstraint(3, Type::MustHaveAce, 12);
    constraints.AddConstraint(1, Type::DoesNotHaveAce, 3);
    constraints.AddConstraint(3, Type::IsBidder, 14);
    // Each entry reads seat, type number, then the third value given to AddConstraint. Entries are
    // grouped by seat, so P1 comes first although seat 3 was added first; within a seat the order
    // of adding holds.
    EXPECT_EQ(constraints.Serialize(), "P1:1:3;P3:0:12;P3:2:14");

    DeterminizationConstraints read;
    // Seat 4 is filled beforehand to show that reading replaces the old contents instead of adding
    // to them.
    read.AddConstraint(4, Type::IsBidder, 1);
    read.Deserialize(constraints.Serialize());
    EXPECT_EQ(read.Serialize(), constraints.Serialize());
    EXPECT_TRUE(read.GetConstraintsForPlayer(4).empty());

    struct Case {
        const char* text;
        const char* read;
    };
    // A missing third value reads as 0; seats out of range and empty entries are skipped; a lone
    // seat gives nothing. Repeats survive reading, unlike in AddConstraint. Text wrapped in V
    // sections is unwrapped, and with several sections the entries come from one of them: V2 is
    // read and V3 is not.
    for (const Case& c : {Case{"", ""}, Case{"P2:0", "P2:0:0"}, Case{"P0:0:1;P5:1:2;;P4:1:7", "P4:1:7"},
                          Case{"P2:0:1;P2:0:1", "P2:0:1;P2:0:1"}, Case{"V1[P2:1:5]", "P2:1:5"},
                          Case{"V0[]|V2[P1:2:9]|V3[P4:0:1]", "P1:2:9"}, Case{"]V1[P2:1:5|V1[P3:0:4]", "P3:0:4"},
                          Case{"P3", ""}}) {
        DeterminizationConstraints target;
        // This entry must vanish in each case, even for empty text, or it would show up in the
        // result.
        target.AddConstraint(1, Type::MustHaveAce, 99);
        target.Deserialize(c.text);
        EXPECT_EQ(target.Serialize(), c.read) << c.text;
    }

    DeterminizationConstraints broken;
    EXPECT_THROW(broken.Deserialize("P1:0:1;Px:0:1"), kelvo::platform::FormatException);
    EXPECT_EQ(broken.Serialize(), "P1:0:1");  // kept as far as the reading had come
}

}  // namespace
}  // namespace kelvo_bot_tests
