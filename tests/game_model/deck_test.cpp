// Decks: the text form and its lenient reader, the full deck, sorting, filters and shuffling.
#include "game_model/deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game_model_fixture.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"

namespace kelvo_game_logic::testing {
namespace {

// Checks that a deck survives its text form, filters and sorts its cards, and shuffles repeatably.
// Sort and GetBiggerCards compare cards through the shared GameData, so their results change with
// the phase, trump and played cards set beforehand. Shuffle draws from the shared RandomSeeds,
// which a test must fix before the call to know the outcome. The reader reports dropped entries
// through the log that the fixture captures.
class DeckTest : public GameModelTest {};

TEST_F(DeckTest, DeserializeDropsBadEntriesWithWarnings) {
    struct Case {
        const char* text;
        std::vector<std::string> cards;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"null", {}, {}},
        {"", {}, {"[Deck.Deserialize] Serialized deck string empty"}},
        {"1O--3C", {"1O", "3C"}, {"[Deck.Deserialize] Encountered empty card entry in serialized deck"}},
        {"1O-99X-3C", {"1O", "3C"}, {"[Deck.Deserialize] Failed to deserialize card '99X': Invalid card value"}},
        {"1O-7", {"1O"}, {"[Deck.Deserialize] Failed to deserialize card '7': Invalid card name"}},
        {" 1O - 12B ", {"1O", "12B"}, {}},
    };
    for (const Case& c : cases) {
        // Warnings from the previous case would otherwise be counted in this one.
        log.Clear();
        EXPECT_EQ(Names(Deck::Deserialize(c.text)), c.cards) << c.text;
        EXPECT_EQ(Warnings(), c.warnings) << c.text;
    }
    // A non-numeric value part is named too (the format error's own text follows).
    log.Clear();
    EXPECT_EQ(Names(Deck::Deserialize("XO-2B")), (std::vector<std::string>{"2B"}));
    ASSERT_EQ(Warnings().size(), 1u);
    // Searching backwards from position 0 can match at the start only, so this is a prefix test
    // that leaves the wording of the number error open.
    EXPECT_EQ(Warnings()[0].rfind("[Deck.Deserialize] Failed to deserialize card 'XO': ", 0), 0u);
}

TEST_F(DeckTest, SerializeRoundTripsInOrder) {
    EXPECT_EQ(Deck().Serialize(), "null");
    EXPECT_EQ(Deck::Deserialize("null").Count(), 0u);
    const Deck deck = DeckOf({"1O", "12B", "7E"});
    EXPECT_EQ(deck.Serialize(), "1O-12B-7E");
    EXPECT_EQ(Deck::Deserialize(deck.Serialize()), deck);

    Deck full = Deck::CreateNewDeck();
    // A fixed seed keeps the shuffled order the same in every run, so a failure here can be
    // repeated.
    kelvo::platform::RandomSeeds::SetFixed(7);
    full.Shuffle();
    EXPECT_EQ(Deck::Deserialize(full.Serialize()), full);
}

TEST_F(DeckTest, CreateNewDeckIsSuitMajorWithAllPoints) {
    const Deck deck = Deck::CreateNewDeck();
    ASSERT_EQ(deck.Count(), 40u);
    EXPECT_EQ(deck[0].CardName(), "1O");
    // Each suit fills ten places, so index 10 is the first card of the second suit and index 39
    // the last card of the fourth.
    EXPECT_EQ(deck[10].CardName(), "1C");
    EXPECT_EQ(deck[39].CardName(), "12B");
    std::set<std::string> distinct;
    int points = 0;
    for (const Card& card : deck) {
        distinct.insert(card.CardName());
        points += Card::CardPoints.at(card.CardValue());
    }
    EXPECT_EQ(distinct.size(), 40u);
    // Points depend on the value alone, so each of the four suits holds 30 of the 120.
    EXPECT_EQ(points, 120);
}

TEST_F(DeckTest, SortFollowsTheMatchState) {
    const Deck hand = DeckOf({"1C", "2O", "3E", "12B", "4C"});

    Deck outside = hand;
    outside.Sort(false);
    // Ascending by suit O, C, E, B and then by rank, which puts 4C before 1C.
    EXPECT_EQ(Names(outside), (std::vector<std::string>{"2O", "4C", "1C", "3E", "12B"}));
    outside.Sort(true);
    EXPECT_EQ(Names(outside), (std::vector<std::string>{"12B", "3E", "1C", "4C", "2O"}));

    GameData::GamePhase() = 3;
    GameData::PartFire() = 'O';
    GameData::PlayedDeck() = DeckOf({"7E"});
    Deck during = hand;
    during.Sort(true);
    // Descending: trump 2O leads despite its low rank, then 3E of the led suit. The rest fall back
    // to the suit index, so 12B stands before both C cards.
    EXPECT_EQ(Names(during), (std::vector<std::string>{"2O", "3E", "12B", "1C", "4C"}));
}

TEST_F(DeckTest, GetBiggerCardsRespectsTrumpAndLedSuit) {
    GameData::GamePhase() = 3;
    GameData::PartFire() = 'E';
    GameData::PlayedDeck() = DeckOf({"4C"});
    const Deck hand = DeckOf({"2E", "3C", "1O", "12C", "10C"});
    EXPECT_EQ(Names(hand.GetBiggerCards(Card(1, 'C'))), (std::vector<std::string>{"2E"}));
    // 3 and 12 rank above 11 while 10 ranks below it; 1O is neither trump nor led, so its high
    // rank does not help. The result keeps the order of the hand, not the order of strength.
    EXPECT_EQ(Names(hand.GetBiggerCards(Card(11, 'C'))), (std::vector<std::string>{"2E", "3C", "12C"}));
    EXPECT_EQ(Names(hand.GetCardsColor('C')), (std::vector<std::string>{"3C", "12C", "10C"}));
}

TEST_F(DeckTest, ListOperationsWorkByValue) {
    Deck deck = DeckOf({"7C", "1O", "7C"});
    std::vector<Card> copy = deck.GetCards();
    copy.clear();
    EXPECT_EQ(deck.Count(), 3u);

    // One equal card goes per call, the first one found: 7C, 1O, 7C becomes 1O, 7C. Removing a
    // card that is not there changes nothing.
    deck.RemoveCard(Card(7, 'C'));
    EXPECT_EQ(Names(deck), (std::vector<std::string>{"1O", "7C"}));
    deck.RemoveCard(Card(5, 'B'));
    EXPECT_EQ(deck.Count(), 2u);

    // Adding a deck to itself must double it exactly once, from two cards to four, even though the
    // source grows during the call.
    deck.AddCards(deck);
    EXPECT_EQ(Names(deck), (std::vector<std::string>{"1O", "7C", "1O", "7C"}));
    // Each listed card takes away one copy, so one 1O and one 7C remain.
    deck.RemoveCards(DeckOf({"1O", "7C"}));
    EXPECT_EQ(Names(deck), (std::vector<std::string>{"1O", "7C"}));
    Deck clone = deck.Clone();
    deck.Clear();
    EXPECT_EQ(clone.Count(), 2u);
    EXPECT_EQ(deck.Count(), 0u);
}

TEST_F(DeckTest, FromCardNamesSkipsShortAndNonNumericEntries) {
    // "X" is too short and "AB" has no number, so both are skipped. A name that parses but is no
    // real card, such as 13O or 1X, raises an error instead, unlike in Deserialize, which drops it
    // with a warning.
    EXPECT_EQ(Names(Deck::FromCardNames({"1O", "X", "AB", "12B"})), (std::vector<std::string>{"1O", "12B"}));
    try {
        Deck::FromCardNames({"13O"});
        ADD_FAILURE() << "13O was accepted";
    } catch (const kelvo::platform::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Invalid card value");
    }
    EXPECT_THROW(Deck::FromCardNames({"1X"}), kelvo::platform::ArgumentException);
}

TEST_F(DeckTest, ShuffleIsFisherYatesOverTheSeededSource) {
    Deck empty;
    empty.Shuffle();
    EXPECT_EQ(empty.Count(), 0u);
    Deck one = DeckOf({"5E"});
    one.Shuffle();
    EXPECT_EQ(Names(one), (std::vector<std::string>{"5E"}));

    // Same seed, same deal; and the swaps are exactly those of the algorithm.
    kelvo::platform::RandomSeeds::SetFixed(42);
    Deck shuffled = Deck::CreateNewDeck();
    shuffled.Shuffle();
    // Fixing the seed again restarts the sequence, so the source created next repeats the draws
    // that Shuffle made.
    kelvo::platform::RandomSeeds::SetFixed(42);
    kelvo::platform::Random random = kelvo::platform::NewRandom();
    std::vector<Card> expected = Deck::CreateNewDeck().GetCards();
    // Runs from the last index down to 1, with a partner from 0 to i, so a card may stay in place.
    // Another direction or range would use the same draws for different swaps and give another
    // deal.
    for (int i = 39; i >= 1; --i) std::swap(expected[random.Next(i + 1)], expected[i]);
    EXPECT_EQ(shuffled.GetCards(), expected);

    EXPECT_NE(shuffled, Deck::CreateNewDeck());
    std::vector<Card> sorted = shuffled.GetCards();
    std::vector<Card> original = Deck::CreateNewDeck().GetCards();
    // Names give an order that does not depend on the match state, which the card comparison does.
    // Both lists use it, so equality shows that the shuffle neither lost nor doubled a card.
    auto byName = [](const Card& a, const Card& b) { return a.CardName() < b.CardName(); };
    std::sort(sorted.begin(), sorted.end(), byName);
    std::sort(original.begin(), original.end(), byName);
    EXPECT_EQ(sorted, original);
}

}  // namespace
}  // namespace kelvo_game_logic::testing
