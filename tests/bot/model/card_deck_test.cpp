// The bots' cards and decks: validation, the card order, removal order and the coloured texts.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <unordered_set>

#include "bot/model/card.h"
#include "bot/model/card_visualizer.h"
#include "bot/model/compact_card.h"
#include "bot/model/deck.h"
#include "bot/bot_fixture.h"
#include "platform/core/errors.h"

namespace kelvo_bot_tests {
namespace {

using kelvo::platform::ArgumentException;
using kelvo::platform::InvalidOperationException;
using mcts_kelvo_core::CardVisualizer;

// Fixes the behaviour of single cards and of decks that the bots build on: parsing, ordering,
// equality, editing and display. Cards are mostly created from short texts such as 10E, and deck
// results are compared as lists of names, so the order of cards within a deck is part of what is
// checked. Two orders must be kept apart: the plain one, which goes by suit first, and the one
// that takes trump and led suit into account. The bit count at the end needs no fixture and is
// compared with the standard library.
class CardDeckTest : public BotTest {};

TEST_F(CardDeckTest, ConstructionAndParsingReportTheFirstFault) {
    struct Case {
        const char* text;
        const char* message;  // nullptr: parses
    };
    // Format is checked before value and value before colour: 9X is wrong in both, and the value
    // is reported. There are no 8s and 9s in this pack.
    for (const Case& c : {Case{"10E", nullptr}, Case{"1O", nullptr}, Case{"B", "Invalid card string format"},
                          Case{"", "Invalid card string format"}, Case{"XB", "Invalid card value"},
                          Case{"8B", "Invalid card value"}, Case{"10X", "Invalid card color"},
                          Case{"9X", "Invalid card value"}}) {
        if (c.message == nullptr) {
            EXPECT_EQ(Card::FromString(c.text).CardName(), c.text);
            continue;
        }
        try {
            Card::FromString(c.text);
            // Reached just when parsing did not throw, so a missing exception fails the test as
            // well.
            ADD_FAILURE() << c.text << " parsed";
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
    const Card tenE = Card::FromString("10E");
    EXPECT_EQ(tenE.CardValue(), 10);
    EXPECT_EQ(tenE.CardColor(), 'E');
    EXPECT_EQ(Card::Deserialize(Card::Serialize(Card(12, 'B'))), Card(12, 'B'));
}

TEST_F(CardDeckTest, CardOrderIsSuitThenPointsThenValue) {
    // The 2, 4, 5, 6 and 7 are ordered by value, then 10, 11, 12, 3 and 1 by points. Suit goes
    // first, so even 1O, the top of its suit, ranks below 2C.
    const std::vector<Card> ascending = Cards("2O 4O 5O 6O 7O 10O 11O 12O 3O 1O 2C 1B");
    // Writing the bound as i + 1 avoids size() - 1, which would wrap around for an empty list
    // because the type is unsigned.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_EQ(ascending[i].CompareTo(ascending[i + 1]), -1) << ascending[i].CardName();
        EXPECT_EQ(ascending[i + 1].CompareTo(ascending[i]), 1) << ascending[i].CardName();
        EXPECT_TRUE(ascending[i] < ascending[i + 1]);
    }
    // Null ranks below a card, so comparing with it yields 1 and does not throw.
    EXPECT_EQ(Card(1, 'O').CompareTo(nullptr), 1);
    EXPECT_EQ(Card(7, 'E').CompareTo(Card(7, 'E')), 0);
}

TEST_F(CardDeckTest, EqualCardsAreOneCardForLookups) {
    const Card a(11, 'C');
    const Card b = Card::FromString("11C");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // Hash containers look in the bucket of the hash first, so cards that compare equal must also
    // hash equal or the lookup below would miss.
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    std::unordered_set<Card> set{a};
    EXPECT_EQ(set.count(b), 1u);
    EXPECT_FALSE(a.Equals(nullptr));
}

TEST_F(CardDeckTest, TrickAwareOrderPutsTrumpThenLeadSuit) {
    // The first card of the trick sets the led suit, here E.
    const Deck trick = DeckOf("5E");
    EXPECT_EQ(Card(2, 'C').CompareWithContext(Card(1, 'E'), 'C', &trick), 1);   // trump beats the lead
    EXPECT_EQ(Card(2, 'E').CompareWithContext(Card(1, 'O'), 'C', &trick), 1);   // lead beats another suit
    EXPECT_EQ(Card(1, 'O').CompareWithContext(Card(2, 'B'), 'C', &trick), -1);  // neither led: suit index
    EXPECT_EQ(Card(1, 'O').CompareWithContext(Card(2, 'B'), 'C', nullptr), -1);
    // Within one suit points decide before face value, so the 3 beats the 12.
    EXPECT_EQ(Card(3, 'E').CompareWithContext(Card(12, 'E'), 'C', &trick), 1);
}

TEST_F(CardDeckTest, RemoveCardMovesTheLastCardIntoTheSlot) {
    Deck hand = DeckOf("1O 3O 7C 12B");
    // Removal does not keep the order: 12B jumps from the end to the front. Code that walks a deck
    // by index while removing has to allow for this.
    hand.RemoveCard(Card(1, 'O'));
    EXPECT_EQ(Names(hand), "12B 3O 7C");
    // A card that is not in the deck is ignored and the order stays as it was.
    hand.RemoveCard(Card(5, 'E'));
    EXPECT_EQ(Names(hand), "12B 3O 7C");
    hand.RemoveCard(Card::FromString("7C"));  // the last card: nothing to move
    EXPECT_EQ(Names(hand), "12B 3O");

    Deck ordered = DeckOf("1O 3O 7C 3O 12B");
    // Removing a list does keep the order of the rest, and it takes one copy per listed card: the
    // first 3O goes and the second stays.
    ordered.RemoveCards(DeckOf("3O 1O"));
    EXPECT_EQ(Names(ordered), "7C 3O 12B");
}

TEST_F(CardDeckTest, DeckTextsAndErrors) {
    // An empty deck is written as the word null and read back as an empty deck.
    EXPECT_EQ(Deck().Serialize(), "null");
    EXPECT_EQ(Deck::Deserialize("null").Count(), 0);
    EXPECT_EQ(Deck::Deserialize("1O-12B").Serialize(), "1O-12B");
    EXPECT_EQ(Deck().ToString(), "Empty");

    const Deck all = Deck::CreateNewDeck();
    // Stops the test here on a wrong count, since the fixed positions below rely on 40 cards: ten
    // per suit, with 12 directly after 7, 10 and 11.
    ASSERT_EQ(all.Count(), 40);
    EXPECT_EQ(all.GetCardAt(0).CardName(), "1O");
    EXPECT_EQ(all.GetCardAt(9).CardName(), "12O");
    EXPECT_EQ(all.GetCardAt(10).CardName(), "1C");
    EXPECT_EQ(all.GetCardAt(39).CardName(), "12B");

    try {
        all.GetCardAt(40);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "index");
    }
    EXPECT_THROW(DeckOf("1O").GetCardAt(-1), ArgumentException);
    try {
        Deck().GetRandomCard();
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Deck is empty");
    }
    // The draw comes from a different deck with the same cards, so the check holds for either card
    // and rests on equality by value.
    EXPECT_TRUE(DeckOf("4E 5E").Contains(DeckOf("4E 5E").GetRandomCard()));
}

TEST_F(CardDeckTest, SortFilterAndBiggerCards) {
    Deck deck = DeckOf("3O 2C 1O 12O 5B");
    deck.Sort(false);
    EXPECT_EQ(Names(deck), "12O 3O 1O 2C 5B");
    // Descending is the exact reverse, suits included, so the B card comes first.
    deck.Sort(true);
    EXPECT_EQ(Names(deck), "5B 2C 1O 3O 12O");
    EXPECT_EQ(Names(deck.GetCardsColor('O')), "1O 3O 12O");
    // Bigger follows the plain order, in which suit comes first. That lets 5B and 2C count as
    // bigger than 3O, while the 3O itself is left out.
    EXPECT_EQ(Names(deck.GetBiggerCards(Card(3, 'O'))), "5B 2C 1O");
}

TEST_F(CardDeckTest, CardVisualizerTexts) {
    const std::string esc = "\x1b";
    // Values of one digit are padded to two places so that cards line up in columns.
    EXPECT_EQ(CardVisualizer::GetCompactCard(Card(1, 'O')), esc + "[33m 1O" + esc + "[0m");
    EXPECT_EQ(Card(12, 'C').ToString(), esc + "[38;5;208m12C" + esc + "[0m");
    EXPECT_EQ(CardVisualizer::GetCompactCardWithPoints(Card(1, 'E')),
              esc + "[37m 1E" + esc + "[0m" + esc + "[32m(11p)" + esc + "[0m");
    EXPECT_EQ(CardVisualizer::GetVisualCard(Card(2, 'B'), true), esc + "[34m 2B" + esc + "[0m");
    EXPECT_EQ(CardVisualizer::FormatCardCompact(Card(7, 'B'), false), " 7B");
    EXPECT_EQ(CardVisualizer::FormatCardCompact(Card(10, 'O'), true), esc + "[33m10O" + esc + "[0m");
    EXPECT_EQ(CardVisualizer::GetTrumpSymbol('E'), esc + "[37mE" + esc + "[0m");
    // An unknown suit has no symbol, while its name falls back to the letter itself.
    EXPECT_EQ(CardVisualizer::GetTrumpSymbol('X'), "");
    EXPECT_EQ(CardVisualizer::GetTrumpName('B'), "B Bastos");
    EXPECT_EQ(CardVisualizer::GetTrumpName('Z'), "Z");
    EXPECT_EQ(CardVisualizer::GetSuitFromTrumpName("C Copas"), 'C');
    // Text that names no suit falls back to O, so a caller cannot tell it from a real O.
    EXPECT_EQ(CardVisualizer::GetSuitFromTrumpName("nonsense"), 'O');
    EXPECT_EQ(CardVisualizer::FormatCardForVisualization(Card(1, 'C')), "AC");
    EXPECT_EQ(CardVisualizer::FormatCardForVisualization(Card(11, 'C')), "11C");
    EXPECT_EQ(DeckOf("1O 2B").ToString(), CardVisualizer::GetCompactCard(Card(1, 'O')) + " " +
                                               CardVisualizer::GetCompactCard(Card(2, 'B')));
}

// The bit count the compact search counts in place where the popcnt instruction is not there.
TEST(CompactCardTest, PopCountCountsEveryBit) {
    using mcts_kelvo_core::CompactCard;
    std::vector<uint64_t> masks = {0, ~0ull, 1, 1ull << 63, 0x5555555555555555ull, 0xAAAAAAAAAAAAAAAAull,
                                   CompactCard::SuitMask(3), (1ull << 40) - 1};
    // Adds 64 masks that each lack a single bit, so a position that is skipped or counted twice
    // shows up.
    for (int bit = 0; bit < 64; ++bit) masks.push_back(~(1ull << bit));
    // Adds 64 scattered masks from a fixed start, the same in each run. The multiplication may
    // overflow, which is well defined for unsigned integers and wraps modulo 2^64.
    for (uint64_t x = 0x9E3779B97F4A7C15ull, i = 0; i < 64; ++i, x = x * 6364136223846793005ull + 1) masks.push_back(x);
    for (const uint64_t mask : masks) EXPECT_EQ(CompactCard::PopCount(mask), std::popcount(mask)) << std::hex << mask;
}

}  // namespace
}  // namespace kelvo_bot_tests
