// Cards: validation, names, and the two orders used during a match.
#include "game_model/card.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "game_model/deck.h"
#include "game_model_fixture.h"
#include "platform/core/errors.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::ArgumentException;
using kelvo::platform::FormatException;

// Checks how a card is built, parsed, hashed and ordered. CompareTo reads the phase, the trump and
// the played cards from the shared GameData, so the tests of that order set them first, while
// CompareWithContext takes trump and trick as arguments. The expected results rest on two
// sequences: suits run O, C, E, B, and ranks run 2, 4, 5, 6, 7, 10, 11, 12, 3, 1 from lowest to
// highest. Rank decides between two cards of one suit.
class CardTest : public GameModelTest {};

// The value is checked before the suit: 9 with 'X' is wrong in both parts, and the error must name
// the value. The other cases have one bad part each, so both checks are also seen alone.
TEST_F(CardTest, ConstructorRejectsBadValueBeforeBadSuit) {
    struct Case {
        int value;
        char suit;
        const char* message;
        const char* param;
    };
    for (const Case& c : {Case{8, 'O', "Invalid card value", "value"}, Case{0, 'O', "Invalid card value", "value"},
                          Case{1, 'X', "Invalid card color", "color"}, Case{9, 'X', "Invalid card value", "value"}}) {
        try {
            // The temporary is built for its exception alone; the failure line below is reached
            // just when nothing was thrown.
            Card(c.value, c.suit);
            ADD_FAILURE() << c.value << c.suit << " was accepted";
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.value << c.suit;
            EXPECT_EQ(e.ParamName(), c.param);
        }
    }
}

TEST_F(CardTest, NameIsValueThenSuit) {
    EXPECT_EQ(Card(12, 'B').CardName(), "12B");
    EXPECT_EQ(Card(1, 'O').Serialize(), "1O");
    EXPECT_EQ(Card(7, 'C').CardValue(), 7);
    EXPECT_EQ(Card(7, 'C').CardColor(), 'C');
}

TEST_F(CardTest, DeserializeTrimsAndValidates) {
    EXPECT_EQ(Card::Deserialize("  12B \t"), Card(12, 'B'));
    // The part before the suit is read as a number, so a leading zero is accepted and "01O" equals
    // 1O.
    EXPECT_EQ(Card::Deserialize("01O"), Card(1, 'O'));
    // Blank text is trimmed to nothing first, so it fails as too short, with the same message as
    // "1".
    for (const char* bad : {"1", "", "   "}) {
        try {
            Card::Deserialize(bad);
            ADD_FAILURE() << "'" << bad << "' was accepted";
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Invalid card name");
        }
    }
    // "XO" is long enough but has no number, which is a format error. "13O" and "1X" do split into
    // value and suit, and then fail the card's own validation.
    EXPECT_THROW(Card::Deserialize("XO"), FormatException);
    EXPECT_THROW(Card::Deserialize("13O"), ArgumentException);
    EXPECT_THROW(Card::Deserialize("1X"), ArgumentException);
}

TEST_F(CardTest, EqualityAndHashFollowValueAndSuit) {
    const Card a(7, 'C'), b(7, 'C'), c(7, 'E');
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(a.Equals(&b));
    // The pointer overloads accept null: no card equals it, and a real card sorts after it.
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_EQ(a.CompareTo(&b), 0);
    EXPECT_EQ(a.CompareTo(nullptr), 1);

    // A set drops duplicates, so 40 entries mean that no two cards of the full deck share a hash
    // code.
    std::unordered_set<int> hashes;
    for (const Card& card : Deck::CreateNewDeck()) hashes.insert(card.GetHashCode());
    EXPECT_EQ(hashes.size(), 40u);
}

TEST_F(CardTest, OutsideCardPlaySuitIndexComesFirstThenRank) {
    for (std::optional<int> phase : {std::optional<int>(0), std::optional<int>(2), std::optional<int>()}) {
        GameData::GamePhase() = phase;
        GameData::PartFire() = 'B';  // ignored outside phases 3 and 4
        GameData::PlayedDeck() = DeckOf({"1E"});
        // Suit outweighs rank here: 2O is the lowest rank and 1C the highest, yet O comes before
        // C.
        EXPECT_EQ(Card(2, 'O').CompareTo(Card(1, 'C')), -1);
        EXPECT_EQ(Card(1, 'B').CompareTo(Card(12, 'E')), 1);
    }
    GameData::ResetContext();
    // With a single suit the suit index is always equal, so this sort shows the bare rank order: 3
    // and 1 stand above 12.
    Deck oros = DeckOf({"1O", "3O", "12O", "11O", "10O", "7O", "6O", "5O", "4O", "2O"});
    oros.Sort(false);
    EXPECT_EQ(Names(oros), (std::vector<std::string>{"2O", "4O", "5O", "6O", "7O", "10O", "11O", "12O", "3O", "1O"}));
}

TEST_F(CardTest, DuringCardPlayTrumpThenLedSuitThenSuitIndex) {
    for (int phase : {3, 4}) {
        GameData::GamePhase() = phase;
        GameData::PartFire() = 'E';
        GameData::PlayedDeck() = DeckOf({"4C"});
        // The lowest trump still beats the highest card of the led suit.
        EXPECT_EQ(Card(2, 'E').CompareTo(Card(1, 'C')), 1) << phase;
        EXPECT_EQ(Card(1, 'C').CompareTo(Card(2, 'E')), -1);
        EXPECT_EQ(Card(2, 'C').CompareTo(Card(1, 'O')), 1);
        EXPECT_EQ(Card(1, 'O').CompareTo(Card(1, 'B')), -1);  // neither trump nor led: Bastos ranks higher
        EXPECT_EQ(Card(3, 'E').CompareTo(Card(12, 'E')), 1);  // both trump: by rank
    }
    // Without a trump only the led suit, then the suit index, count.
    GameData::PartFire().reset();
    // C has a lower suit index than E, so it is the led suit alone that puts 2C above 1E.
    EXPECT_EQ(Card(2, 'C').CompareTo(Card(1, 'E')), 1);
    EXPECT_EQ(Card(2, 'B').CompareTo(Card(1, 'E')), 1);
    // Without a led suit either: suit index.
    GameData::PlayedDeck().Clear();
    EXPECT_EQ(Card(2, 'C').CompareTo(Card(1, 'E')), -1);
}

TEST_F(CardTest, CompareWithContextIgnoresThePhase) {
    // Phase 0 would switch trump and led suit off for CompareTo; the results below show that the
    // arguments count regardless.
    GameData::GamePhase() = 0;
    const Deck trick = DeckOf({"4C"});
    EXPECT_EQ(Card(2, 'E').CompareWithContext(Card(1, 'C'), 'E', &trick), 1);
    EXPECT_EQ(Card(1, 'C').CompareWithContext(Card(2, 'E'), 'E', &trick), -1);
    EXPECT_EQ(Card(2, 'C').CompareWithContext(Card(1, 'O'), 'E', &trick), 1);
    EXPECT_EQ(Card(1, 'O').CompareWithContext(Card(2, 'C'), 'E', &trick), -1);
    EXPECT_EQ(Card(1, 'O').CompareWithContext(Card(1, 'B'), 'E', &trick), -1);
    EXPECT_EQ(Card(1, 'C').CompareWithContext(Card(3, 'C'), 'E', &trick), 1);
    // A character that is no suit means no trump; no trick means no led suit.
    EXPECT_EQ(Card(2, 'C').CompareWithContext(Card(1, 'E'), '\0', &trick), 1);
    EXPECT_EQ(Card(2, 'C').CompareWithContext(Card(1, 'E'), '\0', nullptr), -1);
    const Deck empty;
    // An unknown trump character and an empty trick act just like '\0' and a null trick, leaving C
    // below E by suit index.
    EXPECT_EQ(Card(2, 'C').CompareWithContext(Card(1, 'E'), 'X', &empty), -1);
}

TEST_F(CardTest, RelationalOperatorsFollowCompareTo) {
    EXPECT_TRUE(Card(1, 'O') > Card(3, 'O'));
    EXPECT_TRUE(Card(2, 'O') < Card(4, 'O'));
    EXPECT_TRUE(Card(2, 'O') <= Card(2, 'O'));
    EXPECT_TRUE(Card(2, 'O') >= Card(2, 'O'));
}

TEST_F(CardTest, TablesHoldTheDeckVocabulary) {
    // 8 and 9 are absent, which is why the constructor refuses them. The order of the suits
    // matters as well, since it gives the suit index used in comparisons.
    EXPECT_EQ(Card::PossibleValues, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 10, 11, 12}));
    EXPECT_EQ(Card::PossibleColors, (std::vector<char>{'O', 'C', 'E', 'B'}));
    EXPECT_EQ(Card::CardPoints.at(1), 11);
    EXPECT_EQ(Card::CardPoints.at(3), 10);
    EXPECT_EQ(Card::CardPoints.at(12), 4);
    EXPECT_EQ(Card::CardPoints.at(7), 0);
}

}  // namespace
}  // namespace kelvo_game_logic::testing
