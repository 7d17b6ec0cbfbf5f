// The information set: start of a deal, the play rules, propagation, singing, bids, probabilities, the dump
// and the deep copy.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bot/infoset/bot_information_set.h"
#include "bot/information_set_fixture.h"
#include "platform/core/errors.h"

namespace kelvo_bot_tests {
namespace {

using kelvo_ai::InformationSet::BotInformationSet;
using MCTS2_Standalone::InformationSet::CardConstraint;
using MCTS2_Standalone::InformationSet::PossibleCardsBySeat;
using Type = CardConstraint::ConstraintType;

// Plays scripted deals through an information set and checks which cards each seat may still hold,
// and how likely, in the view of each of the four seats. Seats are numbered 1 to 4 in calls, but
// perspectives and the P labels of the dump run from 0, so seat 2 is perspective 1 and prints as
// P1. A test deals with Hands and Initialize, feeds events through Play or the other update calls,
// and then reads the possible sets, the probabilities or one Section of the captured dump. The
// dump appears only with verbose logging on, and clearing the capture before a call leaves just
// that call's text to search. The last tests cover BotInformationSet, which wraps the manager and
// takes the trump from the match state.
std::vector<GameDeck> Hands(const std::vector<std::string>& names) {
    std::vector<GameDeck> hands;
    for (const std::string& hand : names) hands.push_back(GDeck(hand));
    return hands;
}

// Seat 2 holds no Oros.
const std::vector<std::string> DealA{"1O 3O 12O 11O 1C 3C 1E 3E 1B 3B", "12C 11C 10C 7C 12E 11E 10E 12B 11B 10B",
                                     "10O 7O 6O 5O 6C 5C 7E 6E 7B 6B", "4O 2O 4C 2C 5E 4E 2E 5B 4B 2B"};
// Seat 1 holds all the Oros; seat 3 holds no trump above 7C when Copas is trump.
const std::vector<std::string> DealB{"1O 3O 12O 11O 10O 7O 6O 5O 4O 2O", "7C 6C 5C 1E 3E 12E 11E 10E 7E 6E",
                                     "4C 2C 5E 4E 2E 1B 3B 12B 11B 10B", "1C 3C 12C 11C 10C 7B 6B 5B 4B 2B"};
// Espadas led: seats 3 and 4 hold nothing above 11E.
const std::vector<std::string> DealC{"7E 1O 3O 12O 11O 10O 7O 6O 5O 4O", "11E 10E 3E 12E 1E 2O 1C 3C 12C 11C",
                                     "6E 7C 6C 5C 4C 2C 1B 3B 12B 11B", "5E 4E 2E 10C 10B 7B 6B 5B 4B 2B"};
// Seat 1 holds the 11 and 12 of Espadas.
const std::vector<std::string> DealD{"1O 3O 12O 11O 1C 3C 12E 11E 1B 3B", "12C 11C 10C 7C 1E 3E 10E 12B 11B 10B",
                                     "10O 7O 6O 5O 6C 5C 7E 6E 7B 6B", "4O 2O 4C 2C 5E 4E 2E 5B 4B 2B"};

// The dump's section of one perspective.
std::string Section(const std::string& dump, int perspective) {
    // The whole heading is matched, so a mention of the same P number elsewhere in the dump cannot
    // be taken for the start.
    const std::string start = "═══ Perspective P" + std::to_string(perspective) + " ═══";
    const std::size_t from = dump.find(start);
    if (from == std::string::npos) return {};
    // The search starts behind the section's own heading, which would otherwise match at once and
    // give an empty section. Any later heading ends the section, not just that of another
    // perspective.
    const std::size_t to = dump.find("═══ ", from + start.size());
    return dump.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Adds the card to the trick before reporting it, because the update expects a trick that already
// contains the card just played. The caller owns the trick and passes the same vector for each
// card of it, so that the led suit and the best card so far can be read from it. A trump of
// nullopt means that none is known.
void Play(InformationSetManager& info, std::vector<GameCard>& trick, int seat, const std::string& card,
          std::optional<char> trump) {
    trick.push_back(GC(card));
    info.UpdateAfterCardPlayed(seat, GC(card), trick, trump);
}

class InformationSetManagerTest : public InformationSetTest {};

TEST_F(InformationSetManagerTest, InitializeGivesEachPerspectiveItsHandAndTheUnseenThirty) {
    InformationSetManager info;
    // Declared before the deal so that the check further down can show that Initialize clears old
    // constraints.
    info.UpdateAfterAsDeclaration(2, 1);
    info.Initialize(Hands(DealA));
    for (int p = 0; p < 4; ++p) {
        const auto& possible = info.GetPossibleCardsForPerspective(p);
        const auto& probabilities = info.GetCardProbabilitiesForPerspective(p);
        ASSERT_EQ(possible.size(), 4u);
        EXPECT_EQ(GNames(possible.at(p + 1)), GNames(GDeck(DealA[static_cast<std::size_t>(p)])));
        for (const GameCard& card : possible.at(p + 1)) EXPECT_FLOAT_EQ(*probabilities.at(p + 1).Find(card), 1.0f);
        for (int seat = 1; seat <= 4; ++seat) {
            if (seat == p + 1) continue;
            EXPECT_EQ(possible.at(seat).Count(), 30u);
            // Seat 1 serves as the reference, except in perspective 0, where seat 1 is the viewer
            // and seat 2 stands in.
            EXPECT_EQ(GNames(possible.at(seat)), GNames(possible.at(p == 0 ? 2 : 1)));  // the same thirty
            for (const GameCard& card : possible.at(seat)) {
                EXPECT_FALSE(HasCard(possible.at(p + 1), card));
                // Three hidden hands of 10 cards share the 30 unseen ones, so each has 10 / 30 of
                // any card.
                EXPECT_NEAR(*probabilities.at(seat).Find(card), 1.0f / 3.0f, 1e-6);
            }
        }
    }
    EXPECT_EQ(info.GetCardCounts(), (std::array<int, 4>{10, 10, 10, 10}));
    EXPECT_TRUE(info.PlayedCards().empty());
    EXPECT_FALSE(info.Constraints().HasConstraints(2));
    // Three hands instead of four are refused with an exception.
    EXPECT_THROW(info.Initialize(Hands({"1O", "2O", "3O"})), kelvo::platform::ArgumentException);
}

TEST_F(InformationSetManagerTest, TheCardLedChangesNothingButItsOwnRemoval) {
    InformationSetManager info;
    info.Initialize(Hands(DealA));
    const InformationSetManager before = info;
    std::vector<GameCard> trick;
    // The leader is free to play any card, so a lead says nothing about the rest of the hand. Each
    // set must equal its earlier state less 1O; in perspective 0 the other seats never had that
    // card, so nothing changes for them.
    Play(info, trick, 1, "1O", 'C');
    EXPECT_EQ(info.GetCardCounts(), (std::array<int, 4>{9, 10, 10, 10}));
    ASSERT_EQ(info.PlayedCards().size(), 1u);
    EXPECT_EQ(info.PlayedCards()[0], (std::pair<int, GameCard>{1, GC("1O")}));
    for (int p = 0; p < 4; ++p) {
        for (int seat = 1; seat <= 4; ++seat) {
            GameDeck expected = before.GetPossibleCardsForPerspective(p).at(seat);
            expected.RemoveCard(GC("1O"));
            EXPECT_EQ(info.GetPossibleCardsForPerspective(p).at(seat), expected) << "perspective " << p << " seat " << seat;
        }
    }
}

TEST_F(InformationSetManagerTest, ShowingOutOfTheLedSuitRemovesItInEveryPerspective) {
    InformationSetManager info;
    info.EnableVerboseLogging = true;
    info.Initialize(Hands(DealA));
    std::vector<GameCard> trick;
    Play(info, trick, 1, "1O", std::nullopt);
    out.Clear();
    Play(info, trick, 2, "7C", std::nullopt);
    for (int p = 0; p < 4; ++p) EXPECT_FALSE(HasSuit(info.GetPossibleCardsForPerspective(p).at(2), 'O'));
    const std::string dump = out.Text();
    EXPECT_NE(dump.find("[InfoSet] === After Card Played: P1 played 7C ==="), std::string::npos);
    // The counts differ because each viewer starts from other unseen Oros. Perspective 0 holds
    // four of the ten, which leaves 6 to remove. Perspective 2 holds four others and has seen 1O
    // played, which leaves 5. Perspective 3 holds two and has seen 1O, which leaves 7.
    EXPECT_NE(Section(dump, 0).find("Rules: Rule 7 (Didn't Follow Suit): P1 doesn't have O (removed 6 cards)"), std::string::npos);
    EXPECT_EQ(Section(dump, 1).find("Rules:"), std::string::npos);  // seat 2's own view held no Oros
    EXPECT_NE(Section(dump, 2).find("Rule 7 (Didn't Follow Suit): P1 doesn't have O (removed 5 cards)"), std::string::npos);
    EXPECT_NE(Section(dump, 3).find("Rule 7 (Didn't Follow Suit): P1 doesn't have O (removed 7 cards)"), std::string::npos);
    // No trump known: a card of another suit is no trump to reason about.
    EXPECT_EQ(dump.find("Rule 8"), std::string::npos);
}

// One scripted trick for the rules that draw conclusions from a low card. The earlier plays set
// the scene and the last one, made by the seat under test, is the one judged. The removed and kept
// lists are card names separated by spaces, and either may be empty.
struct LowerCardCase {
    const char* name;
    std::vector<std::string> deal;
    std::vector<std::pair<int, std::string>> plays;  // in order; the last one is checked
    char trump;
    int seat;
    std::string removed;  // cards no perspective may still give the seat
    std::string kept;     // cards perspective 0 still gives the seat
    // Text expected in perspective 0 after the last play; when empty, neither Rule 8 nor Rule 9
    // may appear.
    std::string ruleText;
};

// WithParamInterface adds only the parameter. The test base already comes in through the fixture,
// and TestWithParam would bring in a second one.
class LowerCardRuleTest : public InformationSetManagerTest, public ::testing::WithParamInterface<LowerCardCase> {};

TEST_P(LowerCardRuleTest, RemovesWhatTheSeatWouldHaveHadToPlay) {
    const LowerCardCase& c = GetParam();
    InformationSetManager info;
    info.EnableVerboseLogging = true;
    info.Initialize(Hands(c.deal));
    std::vector<GameCard> trick;
    for (const auto& [seat, card] : c.plays) {
        // Clearing before each play leaves only the dump of the last one for the rule text check.
        out.Clear();
        Play(info, trick, seat, card, c.trump);
    }
    // The seat's own view is among the four, so a removed card must not be one that the deal gave
    // to that seat.
    for (int p = 0; p < 4; ++p) {
        for (const GameCard& card : GCards(c.removed)) {
            EXPECT_FALSE(HasCard(info.GetPossibleCardsForPerspective(p).at(c.seat), card)) << card.CardName() << " p" << p;
        }
    }
    for (const GameCard& card : GCards(c.kept)) {
        EXPECT_TRUE(HasCard(info.GetPossibleCardsForPerspective(0).at(c.seat), card)) << card.CardName();
    }
    if (c.ruleText.empty()) {
        EXPECT_EQ(out.Text().find("Rule 9"), std::string::npos);
        EXPECT_EQ(out.Text().find("Rule 8"), std::string::npos);
    } else {
        EXPECT_NE(Section(out.Text(), 0).find(c.ruleText), std::string::npos) << out.Text();
    }
}

// In the first case 4C under the cut 7C shows that seat 3 has no Oros and none of the five trumps
// above 7C. In the second, 7C under the led 10C rules out the four trumps above 10C, while other
// suits stay open. In the third, 5E under 11E rules out 12E, 3E and 1E; 10E stays, as it could not
// have beaten 11E either. In the last, 2B has trumped the trick, so no Espadas could win it and
// the low 5E says nothing about higher ones.
INSTANTIATE_TEST_SUITE_P(
    Rules, LowerCardRuleTest,
    ::testing::Values(
        LowerCardCase{"UndertrumpAfterACut", DealB, {{1, "1O"}, {2, "7C"}, {3, "4C"}}, 'C', 3, "1C 3C 12C 11C 10C 1O 5O",
                      "", "Rule 8 (Lower Trump): P2 played 4C < 7C (removed 5 higher trumps)"},
        LowerCardCase{"TrumpLedAndPlayedUnder", DealB, {{4, "10C"}, {2, "7C"}}, 'C', 2, "1C 3C 12C 11C", "6E",
                      "Rule 8 (Lower Trump): P1 played 7C < 10C (removed 4 higher trumps)"},
        LowerCardCase{"FollowedUnderTheBestOfTheLedSuit", DealC, {{1, "7E"}, {2, "11E"}, {3, "6E"}, {4, "5E"}}, 'B', 4,
                      "1E 3E 12E", "10E 4E", "Rule 9 (Lower Card): P3 played 5E < 11E (removed 3 higher cards)"},
        LowerCardCase{"FollowingLowInACutTrickTellsNothing", DealC, {{1, "7E"}, {2, "11E"}, {3, "2B"}, {4, "5E"}}, 'B',
                      4, "", "1E 3E 12E", ""}),
    [](const ::testing::TestParamInfo<LowerCardCase>& info) { return std::string(info.param.name); });

TEST_F(InformationSetManagerTest, ExactMatchAndPigeonholeConfineCards) {
    InformationSetManager info;
    info.EnableVerboseLogging = true;
    info.Initialize(Hands({"1O 3O 12O", "4E 5E 6E", "1C 3C", "7E 2B"}));
    EXPECT_EQ(info.GetCardCounts(), (std::array<int, 4>{3, 3, 2, 2}));

    // Seat 3 may hold exactly its two cards: nobody else holds them.
    info.SetPossibleCardsForPlayer(0, 2, GDeck("1C 3C 4E 5E 6E 7E 2B"));
    info.SetPossibleCardsForPlayer(0, 3, GDeck("1C 3C"));
    info.SetPossibleCardsForPlayer(0, 4, GDeck("1C 3C 4E 5E 6E 7E 2B"));
    out.Clear();
    // The call leaves the card counts as they are and serves here to run the elimination rules
    // over the sets placed by hand. Seat 3 has two cards and two candidates, so 1C and 3C leave
    // seats 2 and 4, which makes 4 removals.
    info.UpdateAfterHandEmpty(3);
    EXPECT_NE(Section(out.Text(), 0).find("Rule 1 (Exact Match): P2 has exactly 2 cards (removed 4 from others)"),
              std::string::npos);
    EXPECT_EQ(GNames(info.GetPossibleCardsForPerspective(0).at(2)), "4E 5E 6E 7E 2B");
    EXPECT_EQ(GNames(info.GetPossibleCardsForPerspective(0).at(4)), "4E 5E 6E 7E 2B");

    // Seats 2 and 4 (3 + 2 cards) may hold exactly five cards between them: those leave seats 1 and 3.
    info.SetPossibleCardsForPlayer(0, 3, GDeck("1C 3C 4E"));
    out.Clear();
    info.UpdateAfterHandEmpty(3);
    EXPECT_NE(Section(out.Text(), 0).find("Rule 4 (Pigeonhole): P1+P3 confined 5 cards (removed 1 from others)"),
              std::string::npos)
        << out.Text();
    EXPECT_EQ(GNames(info.GetPossibleCardsForPerspective(0).at(3)), "1C 3C");
    const auto& probabilities = info.GetCardProbabilitiesForPerspective(0);
    // A card is shared among the seats that may hold it in proportion to their card counts: seat 2
    // has 3 of 5 and seat 4 has 2 of 5. 1C has a single possible holder left and so is certain.
    EXPECT_FLOAT_EQ(*probabilities.at(2).Find(GC("4E")), 0.6f);
    EXPECT_FLOAT_EQ(*probabilities.at(4).Find(GC("4E")), 0.4f);
    EXPECT_FLOAT_EQ(*probabilities.at(3).Find(GC("1C")), 1.0f);
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos);
}

TEST_F(InformationSetManagerTest, SingingRemovesTheKingAndQueenFromTheOthersOnly) {
    InformationSetManager info;
    info.EnableVerboseLogging = true;
    info.Initialize(Hands(DealD));
    const InformationSetManager before = info;
    out.Clear();
    info.UpdateAfterSing(1, 'E');
    for (int p = 0; p < 4; ++p) {
        // The singer's own set stays as it was in each view: singing proves that the seat holds
        // the two cards but tells nothing about its others.
        EXPECT_EQ(info.GetPossibleCardsForPerspective(p).at(1), before.GetPossibleCardsForPerspective(p).at(1));
        for (int seat = 2; seat <= 4; ++seat) {
            EXPECT_FALSE(HasCard(info.GetPossibleCardsForPerspective(p).at(seat), GC("12E")));
            EXPECT_FALSE(HasCard(info.GetPossibleCardsForPerspective(p).at(seat), GC("11E")));
        }
    }
    // Seat 1's own view already knew; the others learn it.
    EXPECT_EQ(Section(out.Text(), 0).find("Sing Elimination"), std::string::npos);
    EXPECT_NE(Section(out.Text(), 2).find("Rules: Sing Elimination: P0 sang E, removed K/Q from others"), std::string::npos);
    EXPECT_NE(out.Text().find("[InfoSet] === After Sing: P0 sang E ==="), std::string::npos);
    // In seat 2's view seat 1 now holds both for sure.
    EXPECT_FLOAT_EQ(*info.GetCardProbabilitiesForPerspective(1).at(1).Find(GC("12E")), 1.0f);
}

TEST_F(InformationSetManagerTest, BidsBecomeConstraints) {
    InformationSetManager info;
    info.EnableVerboseLogging = true;
    info.Initialize(Hands(DealA));
    info.UpdateAfterAsDeclaration(2, 7);
    // The repeated declaration changes nothing, so the stored value remains 7.
    info.UpdateAfterAsDeclaration(2, 9);
    // A bid adds no IsBidder to seat 2, which already carries MustHaveAce, and logs nothing
    // either. Seat 4 has no constraint yet and does get one.
    info.UpdateAfterBid(2, 8);
    info.UpdateAfterFirstPass(3, 10);
    info.UpdateAfterBid(4, 11);
    const auto& seat2 = info.Constraints().GetConstraintsForPlayer(2);
    ASSERT_EQ(seat2.size(), 1u);
    EXPECT_EQ(seat2[0], (CardConstraint{Type::MustHaveAce, 2, 7}));
    ASSERT_EQ(info.Constraints().GetConstraintsForPlayer(3).size(), 1u);
    EXPECT_EQ(info.Constraints().GetConstraintsForPlayer(3)[0].Type, Type::DoesNotHaveAce);
    ASSERT_EQ(info.Constraints().GetConstraintsForPlayer(4).size(), 1u);
    EXPECT_EQ(info.Constraints().GetConstraintsForPlayer(4)[0].Type, Type::IsBidder);
    EXPECT_TRUE(out.Contains("[InfoSet] P1 declared As - added MustHaveAce constraint\n"));
    EXPECT_TRUE(out.Contains("[InfoSet] P2 passed first - added DoesNotHaveAce constraint\n"));
    EXPECT_TRUE(out.Contains("[InfoSet] P3 made a bid - added IsBidder constraint\n"));
    EXPECT_FALSE(out.Contains("[InfoSet] P1 made a bid"));
    // Constraints steer sampling only: the counting probabilities do not move.
    EXPECT_NEAR(*info.GetCardProbabilitiesForPerspective(0).at(2).Find(GC("10O")), 1.0f / 3.0f, 1e-6);
}

TEST_F(InformationSetManagerTest, PlayingAnAceSettlesConstraintsAndReportsTheEvents) {
    InformationSetManager info;
    info.EnableVerboseLogging = true;
    info.Initialize(Hands(DealD));
    info.UpdateAfterAsDeclaration(2, 7);
    info.UpdateAfterBid(3, 8);
    std::vector<GameCard> trick;
    // The 12E led makes the ace of seat 2 an ordinary follow in Espadas. Clearing the output
    // afterwards keeps the dump of this first card out of the checks.
    Play(info, trick, 1, "12E", 'O');
    out.Clear();
    Play(info, trick, 2, "1E", 'O');
    EXPECT_TRUE(info.Constraints().GetConstraintsForPlayer(2).empty());
    // Reading the recent events does not consume them; GetAndClearConstraintEvents does, so its
    // second call below returns an empty list.
    ASSERT_EQ(info.RecentConstraintEvents().size(), 1u);
    EXPECT_TRUE(log.Contains("[Constraint] P1 MustHaveAce removed (SATISFIED): played 1E"));
    EXPECT_NE(out.Text().find("═══ Constraint Events ═══\n  P1 MustHaveAce: ✓ - played 1E"), std::string::npos);
    // The bidder constraint of seat 3 is not touched by another seat's ace. From perspective 0
    // that seat is the partner.
    EXPECT_NE(out.Text().find("Constraints: P2 (Partner):IsBidder"), std::string::npos);

    // The events stay until drained, even across a new deal.
    info.Initialize(Hands(DealD));
    const auto events = info.GetAndClearConstraintEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].PlayerId, 2);
    EXPECT_TRUE(info.GetAndClearConstraintEvents().empty());
    EXPECT_TRUE(info.Constraints().GetConstraintsForPlayer(3).empty());  // cleared by the deal
}

TEST_F(InformationSetManagerTest, ProbabilitiesFollowTheCounts) {
    InformationSetManager info;
    info.Initialize(Hands({"1O", "2O 3O", "4O 5O", "6O"}));
    info.SetPossibleCardsForPlayer(2, 1, GDeck("7O"));
    info.SetPossibleCardsForPlayer(2, 2, GDeck("7O 12O"));
    info.SetPossibleCardsForPlayer(2, 4, GDeck("12O"));
    // The counts passed in replace the stored ones. 7O lies between seat 1 with 0 cards and seat 2
    // with 2, which gives 0/2 and 2/2. 12O lies between seat 2 with 2 and seat 4 with 1, which
    // gives 2/3 and 1/3.
    info.RecalculateProbabilities(2, {0, 2, 2, 1});
    const auto& probabilities = info.GetCardProbabilitiesForPerspective(2);
    EXPECT_FLOAT_EQ(*probabilities.at(1).Find(GC("7O")), 0.0f);
    EXPECT_FLOAT_EQ(*probabilities.at(2).Find(GC("7O")), 1.0f);
    EXPECT_NEAR(*probabilities.at(2).Find(GC("12O")), 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(*probabilities.at(4).Find(GC("12O")), 1.0f / 3.0f, 1e-6);
    EXPECT_EQ(info.GetCardCounts(), (std::array<int, 4>{0, 2, 2, 1}));
    // Ignored out of range.
    info.RecalculateProbabilities(4, {9, 9, 9, 9});
    info.SetPossibleCardsForPlayer(2, 5, GDeck("1C"));
    info.SetPossibleCardsForPlayer(-1, 1, GDeck("1C"));
    EXPECT_EQ(info.GetCardCounts(), (std::array<int, 4>{0, 2, 2, 1}));
    // The getters answer an index out of range with an empty map, so an at() on the result would
    // throw.
    EXPECT_TRUE(info.GetPossibleCardsForPerspective(4).empty());
    EXPECT_TRUE(info.GetCardProbabilitiesForPerspective(-1).empty());
}

TEST_F(InformationSetManagerTest, OverflowIsReportedAndLeftAlone) {
    InformationSetManager info;
    info.Initialize(Hands(DealA));
    // Two candidates for a hand of ten cards contradict each other. The update reports this even
    // with verbose logging off and leaves the set as it found it.
    info.SetPossibleCardsForPlayer(0, 2, GDeck("10O 7O"));
    out.Clear();
    info.UpdateAfterHandEmpty(2);
    EXPECT_TRUE(out.Contains("[InfoSet P0] ERROR: Overflow detected for Player P1!\n  Actual cards: 10\n"
                             "  Possible cards: 2\n  Possible: 10O-7O\n"))
        << out.Text();
    EXPECT_EQ(GNames(info.GetPossibleCardsForPerspective(0).at(2)), "10O 7O");
    EXPECT_FALSE(out.Contains("[InfoSet] ==="));  // quiet unless verbose
}

TEST_F(InformationSetManagerTest, TheDumpShowsEachPerspectivesGrid) {
    InformationSetManager info;
    info.EnableVerboseLogging = true;
    info.Initialize(Hands(DealA));
    out.Clear();
    // The heading says 0 cards, yet the grid still shows 10: the call does not change the stored
    // count.
    info.UpdateAfterHandEmpty(1);
    const std::string p0 = Section(out.Text(), 0);
    EXPECT_TRUE(out.Text().starts_with("\n[InfoSet] === After Hand Empty: P0 has 0 cards ===\n\n═══ Perspective P0 ═══\n"));
    // Columns run by strength in the trick, not by number, so the ace and the 3 come before the
    // 12. A dash marks a card the seat cannot hold. The viewer's own cards are called known, those
    // of the others possible.
    EXPECT_NE(p0.find("  P0 (Me)     : 10 cards, 10 known\n"
                      "           As    3   12   11   10    7    6    5    4    2\n"
                      "    O:   100% 100% 100% 100%    -    -    -    -    -    -\n"),
              std::string::npos)
        << p0;
    EXPECT_NE(p0.find("  P1 (OppR)   : 10 cards, 30 possible\n"), std::string::npos);
    // The four dashes are the Oros in the viewer's own hand; the other six stand at 10 / 30,
    // printed as 33%.
    EXPECT_NE(p0.find("    O:      -    -    -    -  33%  33%  33%  33%  33%  33%\n"), std::string::npos);
    // The seats go round the table from the perspective's own.
    const std::string p2 = Section(out.Text(), 2);
    EXPECT_LT(p2.find("P2 (Me)"), p2.find("P3 (OppR)"));
    EXPECT_LT(p2.find("P3 (OppR)"), p2.find("P0 (Partner)"));
    EXPECT_LT(p2.find("P0 (Partner)"), p2.find("P1 (OppL)"));
}

TEST_F(InformationSetManagerTest, GettersReadTheMatchState) {
    InformationSetManager info;
    // Before anything is set, the trump and the engaged seat are empty, and the index form
    // expresses that as -1.
    EXPECT_EQ(info.GetTrumpSuit(), std::nullopt);
    EXPECT_EQ(info.GetEngagedPlayerIdx(), -1);
    EXPECT_EQ(info.GetEngagedPlayerId(), std::nullopt);
    EXPECT_EQ(info.GetGamePhase(), 0);
    // The match state is static and written in place, so the manager sees the new values at the
    // next call without being told. Seat 3 reads as index 2 but as id 3, and a missing phase reads
    // as 0.
    kelvo_game_logic::GameData::PartFire() = 'E';
    kelvo_game_logic::GameData::EngagedPlayer() = 3;
    kelvo_game_logic::GameData::GamePhase() = std::nullopt;
    EXPECT_EQ(info.GetTrumpSuit(), 'E');
    EXPECT_EQ(info.GetEngagedPlayerIdx(), 2);
    EXPECT_EQ(info.GetEngagedPlayerId(), 3);
    EXPECT_EQ(info.GetGamePhase(), 0);
}

TEST_F(InformationSetManagerTest, ACopyIsIndependentOfItsSource) {
    InformationSetManager info;
    info.Initialize(Hands(DealD));
    info.UpdateAfterAsDeclaration(2, 7);
    std::vector<GameCard> trick;
    Play(info, trick, 1, "12E", 'O');
    Play(info, trick, 2, "1E", 'O');  // settles seat 2's constraint: one recent event
    info.UpdateAfterFirstPass(4, 3);

    const std::unique_ptr<InformationSetManager> copy = info.Clone();
    // The second copy records the state of the clone at this point, so that later changes to the
    // source would show up as a difference between the two.
    const InformationSetManager snapshot = *copy;
    Play(info, trick, 3, "7E", 'O');
    info.UpdateAfterSing(1, 'O');
    info.UpdateAfterBid(3, 12);
    info.GetAndClearConstraintEvents();

    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(copy->GetPossibleCardsForPerspective(p), snapshot.GetPossibleCardsForPerspective(p));
        EXPECT_EQ(copy->GetCardProbabilitiesForPerspective(p), snapshot.GetCardProbabilitiesForPerspective(p));
    }
    // The source has to differ by now, or the equal comparisons above would prove nothing.
    EXPECT_NE(copy->GetPossibleCardsForPerspective(0), info.GetPossibleCardsForPerspective(0));
    // Seats 1 and 2 had each played a card before the copy was made. The 7E of seat 3 came after
    // it and must not be counted here.
    EXPECT_EQ(copy->GetCardCounts(), (std::array<int, 4>{9, 9, 10, 10}));
    EXPECT_EQ(copy->PlayedCards().size(), 2u);
    EXPECT_TRUE(copy->Constraints().GetConstraintsForPlayer(3).empty());
    // The first pass was reported before copying and is carried over; the bid of seat 3 came later
    // and is absent. Likewise the recent event survives although the source has been drained.
    EXPECT_EQ(copy->Constraints().GetConstraintsForPlayer(4).size(), 1u);
    EXPECT_EQ(copy->RecentConstraintEvents().size(), 1u);
}

class BotInformationSetTest : public InformationSetTest {};

TEST_F(BotInformationSetTest, ACardPlayedWithoutTrumpUsesTheMatchTrump) {
    for (const std::optional<char> matchTrump : {std::optional<char>('C'), std::optional<char>()}) {
        // Has to be set before the cards are played, since the call without a trump argument looks
        // it up in the match state. With Copas as trump, 4C under 7C rules out 1C for seat 3; with
        // no trump the card stays possible.
        kelvo_game_logic::GameData::PartFire() = matchTrump;
        BotInformationSet set;
        set.Initialize(Hands(DealB));
        std::vector<GameCard> trick;
        for (const auto& [seat, card] : std::vector<std::pair<int, std::string>>{{1, "1O"}, {2, "7C"}, {3, "4C"}}) {
            trick.push_back(GC(card));
            set.UpdateAfterCardPlayed(seat, GC(card), trick);
        }
        // Undertrumping tells only when the trump is known.
        EXPECT_EQ(HasCard(set.Inner().GetPossibleCardsForPerspective(0).at(3), GC("1C")), !matchTrump.has_value());
    }
}

TEST_F(BotInformationSetTest, ForwardsToItsManagerAndHandsOutCopiesOfThePossibleSets) {
    BotInformationSet set;
    set.SetEnableVerboseLogging(true);
    EXPECT_TRUE(set.Inner().EnableVerboseLogging);
    set.Initialize(Hands(DealA));
    set.UpdateAfterAsDeclaration(3, 4);
    EXPECT_EQ(set.Constraints().GetConstraintsForPlayer(3).size(), 1u);

    PossibleCardsBySeat copy = set.GetPossibleCardsForPerspective(0);
    // Emptying the caller's map must leave the thirty candidates in the manager as they are.
    copy.at(2).Clear();
    EXPECT_EQ(set.Inner().GetPossibleCardsForPerspective(0).at(2).Count(), 30u);
    // The probabilities are handed out by reference to the manager's own map, so a caller sees
    // later updates through it and must not keep it longer than the set.
    EXPECT_EQ(&set.GetCardProbabilitiesForPerspective(0), &set.Inner().GetCardProbabilitiesForPerspective(0));

    const BotInformationSet copied = set;  // the bot front's private copy
    set.UpdateAfterSing(1, 'B');
    // Seat 2 was dealt 12B and 11B, so in its view no other seat could hold them and the song
    // shows as a change in its own set. The copy made before must not follow that change.
    EXPECT_NE(copied.Inner().GetPossibleCardsForPerspective(1), set.Inner().GetPossibleCardsForPerspective(1));
}

}  // namespace
}  // namespace kelvo_bot_tests
