// The analysis texts of a card decision: the ranking table, the rule column, the deal table, the
// probability tables with their bias markers, the whole analysis with its constraint events, and the
// archived-scenario stub.
#include <gtest/gtest.h>

#include <sstream>

#include "bot/search/example_processor.h"
#include "bot/search/ismcts_analysis_context.h"
#include "bot/search/search_fixture.h"
#include "bot/trace/mcts_trace_helper.h"

namespace kelvo_bot_tests {
namespace {

using MCTS2_Standalone::InformationSet::CardConstraint;
using MCTS2_Standalone::InformationSet::CardProbabilitiesBySeat;
using MCTS2_Standalone::InformationSet::PossibleCardsBySeat;
using MCTS2_Standalone::SimpleMCTS::ISMCTSAnalysisContext;
using MCTS2_Standalone::SimpleMCTS::SafetyDisplayInfo;
using MCTS2_Standalone::SimpleMCTS::SafetyInfoMap;
using Violation = SafetyRuleViolation;

// Compares the texts that explain a card decision line by line, padding and arrows included, so a
// changed column width or wording fails here. Lines cuts a text at its newlines; a newline at the
// very end adds no extra entry, while a blank line inside stays as an empty string. The tests move
// from single tables over hand-built stats, deals and probabilities to the whole analysis, where
// position, information set and config are gathered into a context and then formatted. Seats in
// the texts count from 0, but the information set and its constraints use player ids from 1, so
// seat 1 is id 2.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Adds nothing to the base fixture; a type of its own gives these tests their own suite name.
class SearchAnalysisTextTest : public InformationSetTest {};

TEST_F(SearchAnalysisTextTest, RankingTable) {
    // The input is deliberately out of order: 370, 400 and 230 visits must come out as 1O, 7C, 3O.
    const std::vector<ISMCTSMoveStat> stats{Stat("7C", 370, 50.0, 45.0, 0.37, 0.5), Stat("1O", 400, 62.5, 40.2, 0.4, 0.55),
                                            Stat("3O", 230, 30.0, 70.0, 0.23, 0.25)};
    const SafetyInfoMap safety{{"1O", {true, Violation::None}},
                               {"7C", {false, Violation::AceProtection | Violation::ThreeRiskAce}}};
    // Passing a safety map is what adds the Tie? and Rules columns. Besides the attacker flag,
    // both trailing switches are on here and in the defender call below.
    const auto attack = Lines(SimpleISMCTSEngine::FormatMoveRanking(stats, true, &safety, true, true));
    ASSERT_EQ(attack.size(), 5u);
    EXPECT_EQ(attack[0], "   #  Card      Us - Them    P(win)     Visits    VotePct   Tie?  Rules");
    // The size is in bytes, and the line character takes more than one byte in UTF-8, so its own
    // size is multiplied instead of writing 74. The two leading spaces count once.
    EXPECT_EQ(attack[1].size(), 2 + 74 * std::string("─").size());
    EXPECT_EQ(attack[2], " ★  1  1O      62.5- 40.2   55.0 %        400    40.0 %     Y     -  ");
    // The violation flags combine as bits and print as rule numbers: AceProtection is 1 and
    // ThreeRiskAce is 3, which gives 1,3. The false in the map entry turns the Tie? mark into a
    // dash.
    EXPECT_EQ(attack[3], "    2  7C      50.0- 45.0   50.0 %        370    37.0 %     -   1,3  ");
    EXPECT_EQ(attack[4], "    3  3O      30.0- 70.0   25.0 %        230    23.0 %     -     -  ");  // not in the map

    // A defender sees its own team's mean first and 1 - the engaged win share; no safety: the short header.
    const auto defend = Lines(SimpleISMCTSEngine::FormatMoveRanking(stats, false, nullptr, true, true));
    // 1O still leads for the defender although 3O has the lowest engaged win share, 0.25. With
    // these switches the visits decide the order, and the side changes just the score and P(win)
    // columns.
    EXPECT_EQ(defend[0], "   #  Card      Us - Them    P(win)     Visits    VotePct");
    EXPECT_EQ(defend[1].size(), 2 + 61 * std::string("─").size());
    EXPECT_EQ(defend[2], " ★  1  1O      40.2- 62.5   45.0 %        400    40.0 %");

    EXPECT_EQ(SimpleISMCTSEngine::FormatRuleViolations(Violation::None), "  -  ");
    // Numbers come out ascending whatever the order in the expression. Three rules fill the five
    // characters of the column exactly, which is why the empty case above is a dash padded to
    // five.
    EXPECT_EQ(SimpleISMCTSEngine::FormatRuleViolations(Violation::HighCardTrumpRisk | Violation::DefenderTrumpConservation |
                                                       Violation::AceProtection),
              "1,4,5");
}

TEST_F(SearchAnalysisTextTest, DealTable) {
    // With no deals there is neither header nor rule, just this placeholder with its own newline.
    EXPECT_EQ(SimpleISMCTSEngine::FormatDeterminizations({}, 1, std::nullopt), "  (no determinizations)\n");
    SamplerScenario endgame = MakeEndgame();
    // Two clones of one state hold identical hands, so the list has two deals but one distinct
    // assignment.
    std::vector<SharedGameState> deals{SharedGameState(endgame.State->Clone()), SharedGameState(endgame.State->Clone())};
    const auto lines = Lines(SimpleISMCTSEngine::FormatDeterminizations(deals, 1, 1));
    // Seven lines are the summary, a blank, the header, the rule, two deal rows and a closing
    // blank. Duplicate deals therefore keep their own rows; the unique count affects the summary
    // alone.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "(2 determinizations, 1 unique)");
    EXPECT_EQ(lines[1], "");
    // Each seat cell is 40 characters wide: "P2 (OppR)" has 9 and gets 31 spaces, "P3 (Partner)"
    // has 12 and gets 28. The two-card cells below have 7 and get 33.
    EXPECT_EQ(lines[2], "  #  │ P2 (OppR)" + std::string(31, ' ') + " │ P3 (Partner)" + std::string(28, ' ') +
                            " │ P0 (OppL)" + std::string(31, ' '));
    // Searching backwards from position 0 can match only at the start, so this checks how the rule
    // begins and leaves its length open.
    EXPECT_EQ(lines[3].rfind("─────┼─", 0), 0u);
    // Seen from seat 1 the columns are seats 2, 3 and 0; each hand by suit letter, strongest first.
    EXPECT_EQ(lines[4], "  1  │  4C  3E" + std::string(33, ' ') + " │  4B 12C" + std::string(33, ' ') + " │  3C 11C" +
                            std::string(33, ' '));
    EXPECT_EQ(lines[6], "");
    // When the unique count equals the number of deals, the summary shortens to one number.
    // Without a count, as in the next check, the number of deals takes its place.
    EXPECT_EQ(Lines(SimpleISMCTSEngine::FormatDeterminizations(deals, 1, 2))[0], "(2 unique hand assignments)");
    EXPECT_EQ(Lines(SimpleISMCTSEngine::FormatDeterminizations(deals, 1, std::nullopt))[0], "(2 unique hand assignments)");
}

TEST_F(SearchAnalysisTextTest, ProbabilityTable) {
    // The map is keyed by player id, so with perspective seat 0 the entries 1 and 2 belong to P0
    // and P1.
    CardProbabilitiesBySeat probs;
    probs[1].Set(GC("1C"), 1.0f);
    probs[2].Set(GC("1O"), 0.004f);
    probs[2].Set(GC("3O"), 0.333f);
    probs[2].Set(GC("12O"), 0.125f);
    probs[2].Set(GC("11O"), 0.135f);
    probs[2].Set(GC("2B"), 0.5f);
    // Id 3 has an empty deck and id 4 has no entry at all; the two must print alike, as 0 possible
    // with no cards. 2C is listed for id 1 without a probability, to show that the own row does
    // not read one.
    PossibleCardsBySeat possible{{1, GDeck("1C 2C")}, {2, GDeck("1O 3O 12O 11O 2B")}, {3, GDeck("")}};
    std::string text;
    // Null constraints and weights leave the seat titles without bias markers.
    SimpleISMCTSEngine::FormatProbabilityTable(text, probs, possible, 0, nullptr, nullptr, std::nullopt, std::nullopt);
    const std::string header = "           As    3   12   11   10    7    6    5    4    2";
    const std::string none = "    -    -    -    -    -    -    -    -    -    -";
    const std::vector<std::string> expected{
        "  P0 (Me)     : 2 known",
        header,
        "    O:  " + none,
        "    C:   100%    -    -    -    -    -    -    -    - 100%",  // the own row: every card held, 100
        "    E:  " + none,
        "    B:  " + none,
        "  P1 (OppR)   : 5 possible",
        header,
        "    O:      -  33%  12%  14%    -    -    -    -    -    -",  // 0.004 is not shown; halves go to even
        "    C:  " + none,
        "    E:  " + none,
        "    B:      -    -    -    -    -    -    -    -    -  50%",
        "  P2 (Partner): 0 possible",
        "    (no cards)",
        "  P3 (OppL)   : 0 possible",
        "    (no cards)"};
    // Rounding is to whole percents: 0.333 gives 33, 0.125 is 12.5 and gives 12, 0.135 is 13.5 and
    // gives 14. Comparing the complete list also fixes the seat order and the absence of blank
    // lines between seats.
    EXPECT_EQ(Lines(text), expected);
}

TEST_F(SearchAnalysisTextTest, BiasMarkers) {
    MCTS2_Standalone::InformationSet::DeterminizationConstraints constraints;
    constraints.AddConstraint(2, CardConstraint::ConstraintType::MustHaveAce, 1);
    constraints.AddConstraint(3, CardConstraint::ConstraintType::DoesNotHaveAce, 2);
    constraints.AddConstraint(4, CardConstraint::ConstraintType::IsBidder, 3);
    const auto& weights = MCTS2_Standalone::InformationSet::BiasConfiguration::Default();
    // The arrow points up for a factor above 1 and down for one below it, as in the 0.05 case
    // further on. Without an engaged player there is no trump marker.
    EXPECT_EQ(SimpleISMCTSEngine::FormatPlayerBiasIndicator(2, constraints, weights, std::nullopt, 'O'), " [Ace↑10x]");
    EXPECT_EQ(SimpleISMCTSEngine::FormatPlayerBiasIndicator(2, constraints, weights, 2, 'O'),
              " [Ace↑10x, Trump↑2x, TrumpAce↑3x]");
    // The trump markers need both the engaged player and a trump suit; with the suit missing, the
    // ace marker stands alone.
    EXPECT_EQ(SimpleISMCTSEngine::FormatPlayerBiasIndicator(2, constraints, weights, 2, std::nullopt), " [Ace↑10x]");
    EXPECT_EQ(SimpleISMCTSEngine::FormatPlayerBiasIndicator(3, constraints, weights, 2, 'O'), " [Ace↓0.05x]");
    EXPECT_EQ(SimpleISMCTSEngine::FormatPlayerBiasIndicator(4, constraints, weights, 2, 'O'), " [Bidder↑5x]");
    // Player 1 has no constraint and is not the engaged player, so the result is an empty string
    // without even the leading space.
    EXPECT_EQ(SimpleISMCTSEngine::FormatPlayerBiasIndicator(1, constraints, weights, 2, 'O'), "");

    // In the table: the own row carries only the trump marker when the bot is the engaged seat.
    PossibleCardsBySeat possible{{1, GDeck("1C")}, {2, GDeck("1O")}, {3, GDeck("")}, {4, GDeck("")}};
    std::string text;
    // The probabilities are empty, yet the titles still show counts and markers, because these
    // come from the possible cards and the constraints. The engaged player is given as an id here,
    // so 1 means the own seat 0.
    SimpleISMCTSEngine::FormatProbabilityTable(text, {}, possible, 0, &constraints, &weights, 1, 'O');
    const auto lines = Lines(text);
    EXPECT_EQ(lines[0], "  P0 (Me)     : 1 known [Trump↑2x, TrumpAce↑3x]");
    // A seat with cards takes six lines: its title, the header and four suits. The second seat
    // therefore starts at index 6.
    EXPECT_EQ(lines[6], "  P1 (OppR)   : 1 possible [Ace↑10x]");
}

TEST_F(SearchAnalysisTextTest, InformationSetText) {
    SamplerScenario endgame = MakeEndgame();
    // Id 3 is seat 2. This call is what later puts the ace marker on the P2 row.
    endgame.Info.UpdateAfterAsDeclaration(3, 1);
    const std::string text = SimpleISMCTSEngine::FormatInformationSet(endgame.Info, 1, true);
    const auto lines = Lines(text);
    EXPECT_EQ(lines[0], "═══ Raw Probabilities ═══");
    EXPECT_EQ(lines[1], "(From observed play, before constraint biases)");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "  P1 (Me)     : 2 known");  // no markers in the raw table
    // The later searches start from this heading, because the raw table above it has similar rows
    // and must not be the one that matches.
    const auto biased = std::find(lines.begin(), lines.end(), "═══ Biased Probabilities ═══");
    ASSERT_NE(biased, lines.end());
    EXPECT_EQ(*(biased - 1), "");
    EXPECT_EQ(*(biased + 1), "(Used for determinization sampling)");
    // Seen from seat 1, the engaged seat of the match: its own row carries the trump marker; seat 2 has called.
    EXPECT_NE(std::find(biased, lines.end(), "  P1 (Me)     : 2 known [Trump↑2x, TrumpAce↑3x]"), lines.end());
    EXPECT_NE(std::find(biased, lines.end(), "  P2 (OppR)   : 6 possible [Ace↑10x]"), lines.end());
    // With the flag off, the biased heading and its table both disappear.
    EXPECT_EQ(SimpleISMCTSEngine::FormatInformationSet(endgame.Info, 1, false).find("Biased"), std::string::npos);
}

TEST_F(SearchAnalysisTextTest, AnalysisOfADecision) {
    // Seat 2 plays the third card of the second trick, nine cards in hand.
    DealSpec spec;
    spec.Hands = {"1O 3O 4O 5O 6O 7O 10O 11O 12O", "1C 2C 3C 4C 5C 6C 7C 10C 11C", "1E 2E 3E 4E 5E 6E 7E 10E 11E",
                  "1B 2B 3B 4B 5B 6B 7B 10B 11B"};
    spec.Trump = 'E';
    spec.Engaged = 1;
    spec.Current = 2;
    spec.TrickStart = 0;
    // The first score belongs to seats 0 and 2. Seat 2 is deciding, so its own 12 comes first in
    // the text although seat 1 is the engaged one.
    spec.Scores = {12, 30};
    SamplerScenario position = MakePosition(spec, 2);
    // The call has to come before the cards are played. Otherwise there would be no open
    // constraint for 1C to settle, and the context would carry no event.
    position.Info.UpdateAfterAsDeclaration(2, 5);
    // State and information set are updated separately, and both must learn of each card. In the
    // state it moves from the hand to the table; the information set gets the player id, the card
    // and the trick so far, in playing order.
    position.State->PlayerDecks[0]->RemoveCard(Card::FromString("1O"));
    position.State->PlayedCards->AddCard(Card::FromString("1O"));
    position.Info.UpdateAfterCardPlayed(1, GC("1O"), GCards("1O"), 'E');
    position.State->PlayerDecks[1]->RemoveCard(Card::FromString("1C"));
    position.State->PlayedCards->AddCard(Card::FromString("1C"));
    position.Info.UpdateAfterCardPlayed(2, GC("1C"), GCards("1O 1C"), 'E');  // settles seat 2's ace call

    auto config = SimpleISMCTSConfig::Create();
    config->DeterminizationCount = 35;
    config->IterationsPerDeterminization = 350;
    const std::vector<ISMCTSMoveStat> stats{Stat("2E", 100, 60, 50, 0.5, 0.6), Stat("3E", 100, 55, 55, 0.5, 0.5)};
    const SafetyInfoMap safety{{"2E", {true, Violation::DefenderTrumpConservation}}};
    std::vector<SharedGameState> deals{SharedGameState(position.State->Clone())};
    ISMCTSAnalysisContext context = ISMCTSAnalysisContext::Create(*position.State, &position.Info, 2, config, stats, safety,
                                                                  Card::FromString("2E"), {20, 'B'}, deals, true, 1);
    // Nine of ten cards are left in seat 2's hand, which makes this trick 2. MoveInTrick counts
    // the cards already on the table, so the third player reads 2 and not 3.
    EXPECT_EQ(context.TrickNumber, 2);
    EXPECT_EQ(context.MoveInTrick, 2);
    EXPECT_FALSE(context.IsAttacking);
    ASSERT_EQ(context.ConstraintEvents.size(), 1u);
    EXPECT_TRUE(position.Info.RecentConstraintEvents().empty());  // drained: the next analysis will not repeat it

    const std::string text = SimpleISMCTSEngine::FormatISMCTSAnalysis(context);
    const auto lines = Lines(text);
    const std::vector<std::string> head{"═══ ISMCTS Player 2: Trick 2: MoveInTrick: 2 ═══",
                                        "",
                                        "Determinizations: 35",
                                        "Iterations/det: 350",
                                        "Total rollouts: 12,250",
                                        "",
                                        "Fire: E | Engaged: P1 | Current: P2 (DEF)",
                                        "Score (Us-Them): 12-30",
                                        "",
                                        "Hands (ground truth):"};
    // The rollout total is 35 times 350, which is 12,250, printed with a thousands separator.
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(lines[i], head[i]) << i;
    EXPECT_EQ(lines[10], "  P2 (Me)     :  1E  3E 11E 10E  7E  6E  5E  4E  2E");
    EXPECT_EQ(lines[11], "  P3 (OppR)   :  1B  3B 11B 10B  7B  6B  5B  4B  2B");
    // The hands start with the deciding seat and go round from there. P0 and P1 show eight cards
    // because 1O and 1C have left their hands.
    EXPECT_EQ(lines[12], "  P0 (Partner):  3O 12O 11O 10O  7O  6O  5O  4O");
    EXPECT_EQ(lines[13], "  P1 (OppL)   :  3C 11C 10C  7C  6C  5C  4C  2C");
    EXPECT_EQ(lines[15], "Played:  1O  1C");
    EXPECT_NE(text.find("Safety Rules (Tie-Breaker):\n  Master toggle:     ON\n  1. AceProtection:  ON  - Don't play below Ace if holding Ace\n"),
              std::string::npos);
    EXPECT_NE(text.find("  5. DefTrumpConserv:ON  - Defenders conserve trump cards\n"
                        "  Hard Block (2,3):  ON  - Always block risky 3s (unconditional)\n"
                        "  Tie confidence:    1.96 (z-score threshold)\n"
                        "  Probability mode:  ON (≤10 cards)\n\n"),
              std::string::npos);
    // One long fragment checks that the sections follow each other with exactly these blank lines.
    // Seat 1 appears as P1 although its constraint was stored under id 2.
    EXPECT_NE(text.find("\nConstraint Events:\n  ✓ P1 MustHaveAce removed (SATISFIED): played 1C\n\n"
                        "Generated 1 unique determinizations.\n\n═══ Move Ranking ═══\n"
                        "   #  Card      Us - Them    P(win)     Visits    VotePct   Tie?  Rules\n"),
              std::string::npos);
    EXPECT_NE(text.find("Best:  2E (Sing: 20)\n\n═══ Raw Probabilities ═══\n"), std::string::npos);
    EXPECT_NE(text.find("\n═══ Determinizations ═══\n(1 unique hand assignments)\n"), std::string::npos);

    // Without constraints, stats, a card or deals the optional parts fall away.
    ISMCTSAnalysisContext bare = ISMCTSAnalysisContext::Create(*position.State, nullptr, 2, config, {}, {},
                                                               Card::FromString("2E"), {0, std::nullopt}, {}, true,
                                                               std::nullopt);
    // Create takes a card, so the case without one has to be made by clearing the field
    // afterwards.
    bare.SelectedCard.reset();
    const std::string plain = SimpleISMCTSEngine::FormatISMCTSAnalysis(bare);
    EXPECT_NE(plain.find("  Probability mode:  ON (≤10 cards)\n\nGenerated 0 unique determinizations.\n\n"
                         "═══ Move Ranking ═══\n  (no stats available)\n\n"),
              std::string::npos);
    // The search text includes the heading's closing bars, since the plain word still occurs in
    // the settings line near the top.
    EXPECT_EQ(plain.find("Determinizations ═══"), std::string::npos);
    EXPECT_EQ(plain.find("Constraint"), std::string::npos);
    // The context shares the config instead of copying it, so these changes reach the existing
    // bare context. With the master toggle off, the rule lines vanish and Tie confidence follows
    // at once.
    config->EnableSafetyTieBreaker = false;
    config->EnableProbabilityMode = false;
    EXPECT_NE(SimpleISMCTSEngine::FormatISMCTSAnalysis(bare).find(
                  "  Master toggle:     OFF\n  Tie confidence:    1.96 (z-score threshold)\n  Probability mode:  OFF\n"),
              std::string::npos);
}

TEST_F(SearchAnalysisTextTest, CardOrderOfTheHandTexts) {
    // The search's and the trace's orders rank the card values alike; they differ only past the card values.
    const std::pair<int, int> ranks[] = {{2, 0}, {4, 1}, {5, 2}, {6, 3}, {7, 4}, {10, 5}, {11, 6}, {12, 7}, {3, 8}, {1, 9}};
    for (const auto& [value, rank] : ranks) {
        // A higher rank is a stronger card: the ace has 9, the three 8 and the two 0.
        EXPECT_EQ(SimpleISMCTSEngine::GetCardSortOrder(value), rank) << value;
        EXPECT_EQ(kelvo_ai::MCTSTraceHelper::GetCardSortOrder(value), rank) << value;
    }
    for (const int other : {0, 8, 9, 13, -2}) EXPECT_EQ(SimpleISMCTSEngine::GetCardSortOrder(other), -1) << other;
    // Suits follow their letters, B, C, O, and inside a suit the strongest card comes first: 3C
    // has rank 8, 10C 5 and 2C 0. Each card is padded to three characters, hence the leading
    // space.
    EXPECT_EQ(SimpleISMCTSEngine::FormatHandSorted(Cards("12O 1O 2C 3C 7B 10C")), " 7B  3C 10C  2C  1O 12O");
}

TEST_F(SearchAnalysisTextTest, ArchivedScenariosOnlyWarn) {
    using MCTS2_Standalone::Examples::ExampleProcessor;
    ExampleProcessor::LoadIntoHostedGameData("Endgame7");
    const auto state = ExampleProcessor::LoadGameState("Opening");
    // Comparing the full list checks the order of the two warnings and that no further warning was
    // logged.
    EXPECT_EQ(log.Messages(kelvo::platform::LogType::Warning),
              (std::vector<std::string>{"[ExampleProcessor] Stub invoked for scenario 'Endgame7'. MCTS2 examples are archived.",
                                        "[ExampleProcessor] Returning empty state for scenario 'Opening' (MCTS2 archived)."}));
    // This stops the test on a null state, which the loop below would dereference.
    ASSERT_NE(state, nullptr);
    for (const auto& hand : state->PlayerDecks) EXPECT_EQ(hand->Count(), 0);
}

}  // namespace
}  // namespace kelvo_bot_tests
