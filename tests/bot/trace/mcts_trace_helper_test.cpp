// The search trace: silent by default, its console lines as written, the sampled-deal and iteration
// filters, the captured tree of a traced search, its text helpers and page, and a traced search giving the
// same answers as an untraced one.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "bot/trace/mcts_trace_helper.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "bot/uct/singing_aware_distribution.h"
#include "bot/bot_fixture.h"
#include "bot/uct/seeded_search.h"
#include "platform/core/standard_output.h"

namespace kelvo_bot_tests {
namespace {

using kelvo::platform::StandardOutputCapture;
using kelvo_ai::MCTSMoveStatV2;
using kelvo_ai::MCTSTraceHelper;
using kelvo_ai::MCTSTreeData;
using kelvo_ai::MCTSTreeNode;
using kelvo_ai::SingingAwareDistribution;

// Stands for the UCB of a move without visits. The trace prints it as ∞, and it sorts above any
// finite value.
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The piece is a string and not a char because the rule characters passed in, such as ═ and ─,
// take several bytes in UTF-8. A count of zero gives an empty text.
std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// Counts matches that don't overlap, since each search resumes after the end of the last match.
// The piece must not be empty: the position would then stay where it is and the loop would not
// end.
int Occurrences(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

// The trace helper keeps its switches, counters and tree behind static functions, several of which
// return references that the tests assign through. What a hook writes thus depends on the calls
// made before it: the switches and the deal index come first, then the iteration number, then the
// rollout and backprop lines. Tests that call single hooks set this state by hand, while the
// others let a real search drive them.
class MCTSTraceHelperTest : public BotTest {
protected:
    // What the trace wrote, without its colours.
    std::string Plain() const { return MCTSTraceHelper::StripAnsiCodes(out.Text()); }

    // Tests with several stages call Clear() on it in between, so that a later exact comparison or
    // search for a line sees only the output of its own stage.
    StandardOutputCapture out;
};

// One single-deal search on its own seeded streams, the way the card-play search runs each deal.
std::vector<MCTSMoveStatV2> SearchDeal(const GameState& deal, int iterations, bool compact,
                                       SingingAwareDistribution* collector = nullptr) {
    // The seeds 7 and 8 are fixed, so two calls on the same deal with the same arguments start
    // from equal random streams. The comparison of traced and untraced answers rests on this. The
    // perspective is the seat to move.
    return RunSeededSearch(deal, deal.CurrentPlayer, {7, 8, compact, iterations}, collector).Stats;
}

// The trace calls of the voting search around its deals, one after another.
void SearchDealsTraced(const std::vector<std::unique_ptr<GameState>>& deals, int iterations,
                       std::vector<std::vector<MCTSMoveStatV2>>* answers = nullptr) {
    const int total = static_cast<int>(deals.size());
    for (int i = 0; i < total; ++i) {
        // Set for each deal, even one that the filter leaves out. The hooks inside the search take
        // no deal number, so they can tell whether to stay silent only from this index.
        MCTSTraceHelper::CurrentDeterminizationIndex() = i;
        const auto& filter = MCTSTraceHelper::TraceDeterminizationIndex();
        // An unset filter lets each deal through. A set one admits the deal with that index and no
        // other.
        if (!filter || *filter == i) {
            MCTSTraceHelper::TraceDeterminizationStart(*deals[static_cast<std::size_t>(i)], i, total);
            // Replaces the tree of the deal before. With a filter the chosen deal's tree therefore
            // survives to the end of the loop, and without one the last deal's tree does.
            MCTSTraceHelper::InitializeTreeData(*deals[static_cast<std::size_t>(i)], i, total);
        }
        // Filtered deals are searched as well, so answers gets one entry per deal and answers[i]
        // belongs to deals[i].
        auto stats = SearchDeal(*deals[static_cast<std::size_t>(i)], iterations, true);
        if (answers != nullptr) answers->push_back(std::move(stats));
    }
}

// The seeds run 40, 41, 42 and so on, so a longer list starts with the same seeds as a shorter
// one.
std::vector<std::unique_ptr<GameState>> Deals(int count) {
    std::vector<std::unique_ptr<GameState>> deals;
    for (int i = 0; i < count; ++i) deals.push_back(RandomDeal(static_cast<uint64_t>(40 + i)));
    return deals;
}

// Silence is checked in two ways: through whole searches, and through hooks called directly with
// plausible arguments. The direct calls put the helper's own checks to the test, apart from
// whatever the search decides before calling it.
TEST_F(MCTSTraceHelperTest, WithTheDefaultsNothingIsWrittenOrCaptured) {
    auto deals = Deals(2);
    SearchDealsTraced(deals, 60);
    SearchDeal(*deals[0], 60, false);  // the public path, where every hook is reached

    const Card card(1, 'O');
    // A row holds the move's label, its visits, its mean score and its UCB, in that order.
    const std::vector<MCTSTraceHelper::UcbRow> rows{{"x", 1, 2, 3}};
    MCTSTraceHelper::TraceIterationStart(0, 10, "x", true, &rows);
    MCTSTraceHelper::TraceRolloutStart("x");
    MCTSTraceHelper::TraceRolloutEnd(1, 2, true, 80);
    MCTSTraceHelper::TraceBackprop("x", 1, 2);
    MCTSTraceHelper::TraceSummary(10, rows);
    MCTSTraceHelper::TraceTrick(1, *deals[0], {{0, card}}, 0, card, 11, 0, {11, 0});
    // With collecting off this must not open a playout, and the AddTreeNode call after it must not
    // create a node. The null pointers checked at the end show both.
    MCTSTraceHelper::BeginRollout(0, "x", *deals[0]);
    MCTSTraceHelper::AddTreeNode(0, card, *deals[0], 1, false, "", 0, 0, std::nullopt);
    MCTSTraceHelper::UpdateMoveStats({{"x", 1, 2, 3, 0.5}});

    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(MCTSTraceHelper::CurrentTree(), nullptr);
    EXPECT_EQ(MCTSTraceHelper::CurrentPlayoutNode(), nullptr);
    EXPECT_EQ(MCTSTraceHelper::IterationRoot(0), nullptr);
}

TEST_F(MCTSTraceHelperTest, TheStartOfASampledDealShowsHandsTrickAndFacts) {
    DealSpec spec;
    // One string per seat, starting with seat 0. The empty string for seat 2 is there to bring out
    // the "(empty)" line.
    spec.Hands = {"1O 12O 3C 7B", "2E", "", "4B 10B"};
    spec.Trick = "1C 5O";
    spec.Trump = 'C';
    // Without a contract the engaged side needs 80, which the facts line shows as "needs 80".
    spec.Contract = std::nullopt;
    spec.Engaged = 3;
    // The seat to move becomes the perspective. Seat 1 is then the player, seat 2 the right
    // opponent, seat 3 the partner and seat 0 the left opponent, and the hands are listed in that
    // order.
    spec.Current = 1;
    spec.Scores = {10, 20};
    auto state = MakeState(spec);
    MCTSTraceHelper::IsEnabled() = true;
    MCTSTraceHelper::TraceDeterminizationIndex() = 2;

    // The filter is 2, so the call for deal 1 must write nothing and must also leave the
    // perspective at 0. The later call for deal 2 moves it to 1.
    MCTSTraceHelper::CurrentDeterminizationIndex() = 1;  // filtered out
    MCTSTraceHelper::TraceDeterminizationStart(*state, 1, 5);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(MCTSTraceHelper::PerspectivePlayer(), 0);

    MCTSTraceHelper::CurrentDeterminizationIndex() = 2;
    MCTSTraceHelper::TraceDeterminizationStart(*state, 2, 5);
    EXPECT_EQ(MCTSTraceHelper::PerspectivePlayer(), 1);
    // Cards are padded to three characters, so 2E gets a leading blank and 10B does not. Hands are
    // sorted, which puts 10B before 4B although the spec lists them the other way round, while the
    // trick keeps its order of play.
    EXPECT_EQ(Plain(),
              "\n"
              "═══ MCTS TRACE: Determinization #2/5 ═══\n"
              "\n"
              "Hands at start:\n"
              "  P1 (Player)   :  2E\n"
              "  P2/Opp_R      : (empty)\n"
              "  P3/Partner    : 10B   4B\n"
              "  P0/Opp_L      :  7B   3C   1O  12O\n"
              "\n"
              "Current trick: [ 1C  5O] | Scores: 10-20 | Trump: C | Engaged: P3 (needs 80)\n"
              "\n" +
                  Repeat("═", 40) + "\n");
    // Hands and the trick keep their colours on the console.
    EXPECT_TRUE(out.Contains("\x1b[34m 7B\x1b[0m  \x1b[38;5;208m 3C\x1b[0m"));
    // The colour goes with the suit: 208 for C and 33 for O here, 34 for B in the hand above. The
    // padding blank lies inside the coloured part.
    EXPECT_TRUE(out.Contains("[\x1b[38;5;208m 1C\x1b[0m \x1b[33m 5O\x1b[0m]"));
}

TEST_F(MCTSTraceHelperTest, IterationAndSummaryLines) {
    MCTSTraceHelper::IsEnabled() = true;
    // TraceIterationStart gets its iteration as an argument, but the rollout and backprop hooks
    // don't. They go by this value, which has to be below the limit for their lines to appear.
    MCTSTraceHelper::SetCurrentIteration(4);
    // Iterations count from 0 in the code and from 1 in the text, so 0 of 100 is printed as "[Iter
    // 1/100]".
    MCTSTraceHelper::TraceIterationStart(0, 100, "X", true, nullptr);
    // Null rows are allowed when a move is selected: the heading is written with no rows under it.
    MCTSTraceHelper::TraceIterationStart(1, 100, "X", false, nullptr);
    // Seven rows: the six with the highest selection value, highest first, the unvisited one at the top.
    const std::vector<MCTSTraceHelper::UcbRow> rows{{"A", 3, 50.0, 1.5},   {"B", 0, 0.0, Infinity}, {"C", 2, 61.24, 2.126},
                                                    {"D", 1, 10.0, 0.5},   {"E", 1, 9.96, 0.4},     {"F", 1, 10.0, 0.3},
                                                    {"G", 1, 10.0, 0.2}};
    // The arrow follows the label passed in, not the top row: A is marked although B and C rank
    // above it. G, with the lowest UCB of 0.2, is the seventh row and drops out. Means are rounded
    // to one decimal and UCBs to two, so 9.96 shows as 10.0 and 2.126 as 2.13.
    MCTSTraceHelper::TraceIterationStart(4, 100, "A", false, &rows);
    MCTSTraceHelper::TraceRolloutStart("A");
    // The arguments are the scores of team 0 and team 1, whether the engaged side won, and the
    // points it needed.
    MCTSTraceHelper::TraceRolloutEnd(100, 30, true, 100);
    MCTSTraceHelper::TraceRolloutEnd(50, 80, false, 100);
    MCTSTraceHelper::TraceBackprop("A", 3, 72.345);
    EXPECT_EQ(out.Text(),
              "[Iter 1/100] EXPAND: X (unvisited)\n"
              "[Iter 2/100] SELECT: UCB values:\n"
              "[Iter 5/100] SELECT: UCB values:\n"
              "    B: visits=0, UCB=∞\n"
              "    C: visits=2, mean=61.2, UCB=2.13\n"
              "    A: visits=3, mean=50.0, UCB=1.50 ← SELECTED\n"
              "    D: visits=1, mean=10.0, UCB=0.50\n"
              "    E: visits=1, mean=10.0, UCB=0.40\n"
              "    F: visits=1, mean=10.0, UCB=0.30\n"
              "  ROLLOUT from playing A:\n"
              "    FINAL: Team0=100, Team1=30 | Engaged WON (>= 100)\n"
              "    FINAL: Team0=50, Team1=80 | Engaged LOST (< 100)\n"
              "  BACKPROP: A ← visits=3, meanScore=72.3\n"
              "\n");

    out.Clear();
    // The order differs from the selection rows. B comes last in spite of its infinite UCB, and
    // since it has no visits to average, its mean reads N/A.
    MCTSTraceHelper::TraceSummary(80, {{"A", 3, 50.0, 1.5}, {"B", 0, 0.0, Infinity}, {"C", 5, 61.24, 2.126}});
    EXPECT_EQ(out.Text(), "\n" + Repeat("═", 40) +
                              "\n"
                              "SUMMARY after 80 iterations:\n"
                              "  Move    Visits  MeanScore  UCB\n"
                              "  " + Repeat("─", 32) +
                              "\n"
                              "  C           5       61.2  2.13\n"
                              "  A           3       50.0  1.50\n"
                              "  B           0        N/A  ∞\n");
}

TEST_F(MCTSTraceHelperTest, IterationLinesStopAtTheLimitAndOtherDealsStaySilent) {
    MCTSTraceHelper::IsEnabled() = true;
    // The limit is fifty iterations counted from 0, so 49 is the last one traced and 50 is the
    // first silent one.
    MCTSTraceHelper::SetCurrentIteration(50);
    MCTSTraceHelper::TraceIterationStart(50, 100, "X", true, nullptr);
    MCTSTraceHelper::TraceRolloutStart("X");
    MCTSTraceHelper::TraceRolloutEnd(1, 2, true, 80);
    MCTSTraceHelper::TraceBackprop("X", 1, 2);
    EXPECT_EQ(out.Text(), "");
    MCTSTraceHelper::TraceSummary(100, {});  // the summary is not limited by the iteration
    EXPECT_TRUE(out.Contains("SUMMARY after 100 iterations:"));

    out.Clear();
    MCTSTraceHelper::CurrentDeterminizationIndex() = 1;
    // Back to an iteration that would be printed, so that only the deal index can be the cause of
    // the silence. Index 1 is shut out because this test leaves the filter at its default.
    MCTSTraceHelper::SetCurrentIteration(0);
    MCTSTraceHelper::TraceIterationStart(0, 100, "X", true, nullptr);
    MCTSTraceHelper::TraceSummary(100, {});
    EXPECT_EQ(out.Text(), "");
}

TEST_F(MCTSTraceHelperTest, ATrickBlock) {
    DealSpec spec;
    spec.Hands = {"5E 7O", "3E", "1E 2O", "2E"};
    auto state = MakeState(spec);
    MCTSTraceHelper::IsEnabled() = true;
    // Set by hand because TraceDeterminizationStart, which otherwise takes it from the seat to
    // move, isn't called here.
    MCTSTraceHelper::PerspectivePlayer() = 1;
    // After the trick number and the state come the plays as pairs of seat and card in playing
    // order, then the winning seat and card, the trick's points, the winning team and the scores
    // of both teams. The hands under "Before" come from the state, which must still hold the cards
    // of the trick: seat 1 is shown with the 3E it plays.
    MCTSTraceHelper::TraceTrick(4, *state, {{1, Card(3, 'E')}, {2, Card(1, 'E')}, {3, Card(2, 'E')}, {0, Card(5, 'E')}}, 2,
                                Card(1, 'E'), 21, 0, {45, 30});
    const std::string text = Plain();
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the heading.
    EXPECT_EQ(text.rfind("    ┌─ Trick 4 ─", 0), 0u);
    EXPECT_NE(text.find("\n    │ Before:\n    │   P1 (Player)   :  3E\n    │   P2/Opp_R      :  1E   2O\n"), std::string::npos);
    EXPECT_NE(text.find("\n    │ Played: P1 (Player)→ 3E P2/Opp_R→ 1E P3/Partner→ 2E P0/Opp_L→ 5E\n"), std::string::npos);
    EXPECT_NE(text.find("\n    │ Winner: P2/Opp_R ( 1E) | +21 pts → Team0\n    │ Score: 45-30\n    └─"), std::string::npos);
}

TEST_F(MCTSTraceHelperTest, TextHelpers) {
    const Deck hand = DeckOf("1O 12O 3C 7B");
    // By suit letter (B, C, E, O), then by falling strength: 1O before 12O.
    EXPECT_EQ(MCTSTraceHelper::StripAnsiCodes(MCTSTraceHelper::FormatHand(&hand)), " 7B   3C   1O  12O");
    // The plain form has neither colours nor padding: one blank separates the cards, and 7B has
    // none in front of it.
    EXPECT_EQ(MCTSTraceHelper::FormatHandPlain(&hand), "7B 3C 1O 12O");
    // All ten ranks of one suit, given out of order, to pin the falling strength: 1, 3, 12, 11,
    // 10, then 7 down to 2.
    const Deck ranks = DeckOf("2E 4E 5E 6E 7E 10E 11E 12E 3E 1E");
    EXPECT_EQ(MCTSTraceHelper::FormatHandPlain(&ranks), "1E 3E 12E 11E 10E 7E 6E 5E 4E 2E");
    const Deck empty;
    EXPECT_EQ(MCTSTraceHelper::FormatHand(&empty), "(empty)");
    // A null hand is treated like an empty one, so callers need no check of their own.
    EXPECT_EQ(MCTSTraceHelper::FormatHand(nullptr), "(empty)");
    EXPECT_EQ(MCTSTraceHelper::FormatCard(Card(10, 'B')), "\x1b[34m10B\x1b[0m");
    // The deck has no 8, 9 or 13. For such a rank the sort order is the rank itself.
    EXPECT_EQ(MCTSTraceHelper::GetCardSortOrder(8), 8);
    EXPECT_EQ(MCTSTraceHelper::GetCardSortOrder(9), 9);
    EXPECT_EQ(MCTSTraceHelper::GetCardSortOrder(13), 13);

    struct LabelCase { int offset, perspective; const char* label; };
    // The offset counts seats onward from the perspective and wraps at four: offset 1 from seat 3
    // is (3 + 1) % 4 = 0, hence "P0/Opp_R". The role depends on the offset alone, the number on
    // both.
    for (const LabelCase& c : {LabelCase{0, 3, "P3 (Player)"}, LabelCase{1, 3, "P0/Opp_R"}, LabelCase{2, 3, "P1/Partner"},
                               LabelCase{3, 3, "P2/Opp_L"}, LabelCase{2, 0, "P2/Partner"}}) {
        EXPECT_EQ(MCTSTraceHelper::FormatPlayerLabel(c.offset, c.perspective), c.label) << c.offset << "," << c.perspective;
    }

    // An annotation needs both points and a suit. Without either one there is none at all, rather
    // than an empty text.
    EXPECT_EQ(MCTSTraceHelper::FormatSingAnnotation(0, 'O'), std::nullopt);
    EXPECT_EQ(MCTSTraceHelper::FormatSingAnnotation(40, std::nullopt), std::nullopt);
    EXPECT_EQ(MCTSTraceHelper::FormatSingAnnotation(20, 'E'), "♪ 20pts (Espadas)");
    EXPECT_EQ(MCTSTraceHelper::FormatSingAnnotation(40, 'O'), "♪ 40pts (Oros)");
    // A suit letter without a known name is printed as it is.
    EXPECT_EQ(MCTSTraceHelper::FormatSingAnnotation(20, 'X'), "♪ 20pts (X)");

    // The closing sequence has no digits between the bracket and the m, and it must go as well.
    EXPECT_EQ(MCTSTraceHelper::StripAnsiCodes("\x1b[38;5;208m 3C\x1b[0m and \x1b[1mbold\x1b[m"), " 3C and bold");
    // Only whole colour sequences go.
    EXPECT_EQ(MCTSTraceHelper::StripAnsiCodes("\x1b[12x [3m \x1b"), "\x1b[12x [3m \x1b");
}

TEST_F(MCTSTraceHelperTest, TheTreeOfASampledDeal) {
    DealSpec spec;
    spec.Hands = {"1O 2O", "3C", "", "4B 5B"};
    spec.Trump = 'E';
    spec.Contract = std::nullopt;
    spec.Engaged = 0;
    spec.Current = 3;
    spec.Scores = {15, 25};
    auto state = MakeState(spec);
    // Only collecting is switched on. The tree doesn't need the console trace, so IsEnabled() is
    // left alone.
    MCTSTraceHelper::CollectTreeData() = true;
    MCTSTraceHelper::PerspectivePlayer() = 3;
    MCTSTraceHelper::InitializeTreeData(*state, 0, 4);

    const MCTSTreeData* tree = MCTSTraceHelper::CurrentTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Title, "MCTS Trace: Determinization #0/4");
    EXPECT_EQ(tree->PerspectivePlayer, 3);
    EXPECT_EQ(tree->Trump, "E");
    // Seat 0 lies one seat after perspective 3, so the engaged player is the right opponent.
    EXPECT_EQ(tree->EngagedPlayer, "P0/Opp_R");
    EXPECT_EQ(tree->PartValue, 80);
    // These stay in team order, 15 for team 0 and 25 for team 1, while the root's scores are
    // turned into the perspective's frame.
    EXPECT_EQ(tree->InitialScores, (std::array<int, 2>{15, 25}));
    ASSERT_TRUE(tree->Root);
    EXPECT_EQ(tree->Root->Id, "root");
    EXPECT_EQ(tree->Root->Player, "Decision Point");
    EXPECT_EQ(tree->Root->ScoreUs, 25);  // seat 3 plays for team 1
    EXPECT_EQ(tree->Root->ScoreThem, 15);
    // An empty hand is an empty string in the tree, not "(empty)" as on the console.
    const std::map<std::string, std::string> hands{
        {"P3 (Player)", "5B 4B"}, {"P0/Opp_R", "1O 2O"}, {"P1/Partner", "3C"}, {"P2/Opp_L", ""}};
    EXPECT_EQ(tree->Root->Hands, hands);

    // Two iterations that start with the same card share its root child, which keeps the last playout's
    // result until the search's totals arrive.
    const std::string first = MCTSTraceHelper::FormatCard(Card(5, 'B'));
    // The move is played before BeginRollout, whose node records the hands as they are then. That
    // is why the node later shows seat 3 with 4B alone.
    state->ApplyMove(Card(5, 'B'));
    MCTSTraceHelper::SetCurrentIteration(0);
    // The coloured card text is the key by which a root child is found again. The node's Id and
    // CardPlain use the same text without its colours.
    MCTSTraceHelper::BeginRollout(0, first, *state);
    EXPECT_EQ(MCTSTraceHelper::CurrentIterationCard(), first);
    // The arguments are the seat, the card, the state, the trick number, whether the card ends the
    // trick, the winner's label, the trick's points, and the points and suit of a singing.
    MCTSTraceHelper::AddTreeNode(0, Card(1, 'O'), *state, 1, false, "", 0, 20, 'E');
    MCTSTraceHelper::AddTreeNode(1, Card(3, 'C'), *state, 1, true, "P0/Opp_R", 21, 0, std::nullopt);
    // The result is given from the perspective's side: won or lost, own points, opponents' points.
    // It also closes the playout, so the next AddTreeNode has nothing to attach to.
    MCTSTraceHelper::EndRollout(0, true, 70, 60);
    EXPECT_EQ(MCTSTraceHelper::CurrentPlayoutNode(), nullptr);
    MCTSTraceHelper::AddTreeNode(0, Card(2, 'O'), *state, 1, false, "", 0, 0, std::nullopt);  // no playout: ignored
    MCTSTraceHelper::SetCurrentIteration(1);
    MCTSTraceHelper::BeginRollout(1, first, *state);
    MCTSTraceHelper::EndRollout(1, false, 40, 90);
    MCTSTraceHelper::SetCurrentIteration(2);
    MCTSTraceHelper::BeginRollout(2, MCTSTraceHelper::FormatCard(Card(4, 'B')), *state);
    MCTSTraceHelper::EndRollout(2, true, 75, 55);

    ASSERT_EQ(tree->Root->Children.size(), 2u);
    // Taken after the last of the three playouts, so no root child is added between here and the
    // last use of the reference.
    const MCTSTreeNode& shared = tree->Root->Children.front();
    EXPECT_EQ(MCTSTraceHelper::IterationRoot(0), &shared);
    EXPECT_EQ(MCTSTraceHelper::IterationRoot(1), &shared);
    EXPECT_EQ(shared.Id, "move_ 5B");
    EXPECT_EQ(shared.CardPlain, " 5B");
    EXPECT_EQ(shared.Card, first);
    EXPECT_EQ(shared.Player, "P3 (Player)");
    EXPECT_EQ(shared.TrickNumber, 9);  // 11 minus the two cards of seat 0
    EXPECT_FALSE(shared.IsEndOfTrick);
    EXPECT_EQ(shared.Hands.at("P3 (Player)"), "4B");
    // These are the figures of iteration 1 alone. The mean over both playouts would be (70 + 40) /
    // 2 = 55, which comes only with UpdateMoveStats.
    EXPECT_DOUBLE_EQ(shared.MeanScore, 40);
    EXPECT_DOUBLE_EQ(shared.MeanScoreThem, 90);
    EXPECT_DOUBLE_EQ(shared.WinProb, 0.0);

    // The playout's cards form one chain under the first move.
    ASSERT_EQ(shared.Children.size(), 1u);
    const MCTSTreeNode& sung = shared.Children.front();
    EXPECT_EQ(sung.Id, "iter0_t1_p0");
    EXPECT_EQ(sung.Player, "P0/Opp_R");
    EXPECT_EQ(sung.CardPlain, "1O");
    EXPECT_EQ(sung.SingSuit, "E");
    EXPECT_EQ(sung.SingAnnotation, "♪ 20pts (Espadas)");
    // The score is read from the state, where team 1 still has 25. The 20 sung points passed along
    // are not added to it.
    EXPECT_EQ(sung.ScoreUs, 25);
    ASSERT_EQ(sung.Children.size(), 1u);
    const MCTSTreeNode& last = sung.Children.front();
    EXPECT_EQ(last.Id, "iter0_t1_p1");
    EXPECT_TRUE(last.IsEndOfTrick);
    EXPECT_EQ(last.TrickWinner, "P0/Opp_R");
    EXPECT_EQ(last.TrickPoints, 21);
    EXPECT_EQ(last.SingSuit, std::nullopt);
    EXPECT_EQ(last.SingAnnotation, std::nullopt);
    EXPECT_TRUE(last.Children.empty());

    // Each row gives the label, visits, mean own score, mean opponents' score and win share. For
    // the shared card these are the averages of its two playouts: 55 from 70 and 40, 75 from 60
    // and 90, and 0.5 for one win in two. The card 7O has no child in the tree, and its row must
    // not create one.
    MCTSTraceHelper::UpdateMoveStats({{first, 2, 55.0, 75.0, 0.5}, {MCTSTraceHelper::FormatCard(Card(4, 'B')), 1, 75, 55, 1.0},
                                      {MCTSTraceHelper::FormatCard(Card(7, 'O')), 3, 1, 1, 1}});
    EXPECT_EQ(shared.Visits, 2);
    EXPECT_DOUBLE_EQ(shared.MeanScore, 55);
    EXPECT_DOUBLE_EQ(shared.MeanScoreThem, 75);
    EXPECT_DOUBLE_EQ(shared.WinProb, 0.5);
    EXPECT_EQ(tree->TotalIterations, 6);  // every row's visits, matched or not

    // A new sampled deal replaces the tree and forgets the old one's nodes.
    MCTSTraceHelper::SetCurrentIteration(3);
    // This playout is left open on purpose, so that InitializeTreeData has a current node to
    // forget. If it kept that node, the AddTreeNode call below would write into the old tree.
    MCTSTraceHelper::BeginRollout(3, first, *state);
    MCTSTraceHelper::InitializeTreeData(*state, 1, 4);
    EXPECT_EQ(MCTSTraceHelper::CurrentPlayoutNode(), nullptr);
    EXPECT_EQ(MCTSTraceHelper::IterationRoot(0), nullptr);
    MCTSTraceHelper::AddTreeNode(0, Card(1, 'O'), *state, 1, false, "", 0, 0, std::nullopt);
    // The tree is fetched anew, because the pointer taken at the start of the test belongs to the
    // tree that was replaced.
    EXPECT_TRUE(MCTSTraceHelper::CurrentTree()->Root->Children.empty());

    // Iterations past the limit are not captured.
    MCTSTraceHelper::BeginRollout(50, first, *state);
    EXPECT_TRUE(MCTSTraceHelper::CurrentTree()->Root->Children.empty());

    MCTSTraceHelper::ResetTreeData();
    EXPECT_EQ(MCTSTraceHelper::CurrentTree(), nullptr);
    EXPECT_EQ(MCTSTraceHelper::CurrentIterationCard(), "");
}

TEST_F(MCTSTraceHelperTest, ATracedDecisionTracesTheFirstDealsFirstFiftyIterations) {
    MCTSTraceHelper::IsEnabled() = true;
    // Both switches are on but the filter is left at its default, which admits the first of the
    // three deals and no other.
    MCTSTraceHelper::CollectTreeData() = true;
    auto deals = Deals(3);
    std::vector<std::vector<MCTSMoveStatV2>> answers;
    SearchDealsTraced(deals, 80, &answers);

    const std::string text = Plain();
    // The first count shows that just one deal was announced whatever its number, the second that
    // it was deal 0.
    EXPECT_EQ(Occurrences(text, "═══ MCTS TRACE: Determinization #"), 1);
    EXPECT_EQ(Occurrences(text, "═══ MCTS TRACE: Determinization #0/3 ═══"), 1);
    // Fifty of the eighty iterations leave lines. The counts of the four kinds of line must agree,
    // since each traced iteration has one of each.
    EXPECT_EQ(Occurrences(text, "[Iter "), 50);
    EXPECT_EQ(Occurrences(text, "  ROLLOUT from playing "), 50);
    EXPECT_EQ(Occurrences(text, "    FINAL: Team0="), 50);
    EXPECT_EQ(Occurrences(text, "  BACKPROP: "), 50);
    EXPECT_NE(text.find("[Iter 50/80] "), std::string::npos);
    EXPECT_EQ(text.find("[Iter 51/80]"), std::string::npos);
    EXPECT_EQ(Occurrences(text, "SUMMARY after 80 iterations:"), 1);

    // The tree is the first deal's: one root child per first card, with the search's totals.
    const MCTSTreeData* tree = MCTSTraceHelper::CurrentTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Title, "MCTS Trace: Determinization #0/3");
    // Only fifty iterations are captured as nodes, but the totals come from the end of the search
    // and cover all eighty.
    EXPECT_EQ(tree->TotalIterations, 80);
    const std::vector<MCTSMoveStatV2>& stats = answers[0];
    std::size_t visited = 0;
    for (const MCTSMoveStatV2& stat : stats) {
        // A move that was never visited began no playout and so has no child.
        if (stat.Visits == 0) continue;
        ++visited;
        bool found = false;
        for (const MCTSTreeNode& child : tree->Root->Children) {
            // CardPlain keeps the padding blank, so the card is formatted and stripped in the same
            // way instead of being compared with CardName().
            if (child.CardPlain != MCTSTraceHelper::StripAnsiCodes(MCTSTraceHelper::FormatCard(stat.Move))) continue;
            found = true;
            EXPECT_EQ(child.Visits, stat.Visits);
            EXPECT_DOUBLE_EQ(child.MeanScore, stat.MeanOwnScore());
            EXPECT_DOUBLE_EQ(child.WinProb, stat.PWin());
        }
        EXPECT_TRUE(found) << stat.Move.CardName();
    }
    // Together with the loop above this rules out extra or doubled children. It also needs each
    // visited card to have been tried within the first fifty iterations, since later ones add no
    // child.
    EXPECT_EQ(tree->Root->Children.size(), visited);
    EXPECT_NE(MCTSTraceHelper::IterationRoot(49), nullptr);
    EXPECT_EQ(MCTSTraceHelper::IterationRoot(50), nullptr);

    // The first iteration expands the root, so its playout plays the other 39 cards: ten tricks whose
    // points add up to every card point of the deal.
    const MCTSTreeNode* node = MCTSTraceHelper::IterationRoot(0);
    ASSERT_NE(node, nullptr);
    ASSERT_FALSE(node->Children.empty());
    // The root child may be shared by several iterations, each hanging its own chain under it. The
    // first chain is that of iteration 0, which the Id check confirms.
    node = &node->Children.front();
    EXPECT_EQ(node->Id.rfind("iter0_", 0), 0u);
    int cards = 0;
    int tricks = 0;
    int trickPoints = 0;
    for (;;) {
        ++cards;
        if (node->IsEndOfTrick) {
            ++tricks;
            trickPoints += node->TrickPoints;
            EXPECT_FALSE(node->TrickWinner.empty());
        }
        if (node->Children.empty()) break;
        // Below the first move a playout never branches, so a second child would mean that nodes
        // of another playout had slipped in.
        ASSERT_EQ(node->Children.size(), 1u);
        node = &node->Children.front();
    }
    EXPECT_EQ(cards, 39);
    // The card that opens the first trick is the root child and isn't counted in the 39, but the
    // card that closes that trick is. All ten tricks are therefore found in the chain.
    EXPECT_EQ(tricks, 10);
    EXPECT_EQ(trickPoints, 120);
    EXPECT_TRUE(node->IsEndOfTrick);
    EXPECT_GE(node->ScoreUs + node->ScoreThem, 130);  // cards and the last-trick bonus, plus any singing
}

// The playout's result comes in the perspective's frame; its line names team 0, team 1 and the engaged side.
TEST_F(MCTSTraceHelperTest, TheRolloutLineIsInTheTableFrameWhateverThePerspective) {
    MCTSTraceHelper::IsEnabled() = true;
    // Seats 0 and 2 see team 0 as their own side, and seats 1 and 3 see team 1. For the latter
    // pair the result has to be swapped before it is printed.
    for (const int seat : {0, 1, 2, 3}) {
        auto deal = RandomDeal(11);
        deal->SetEngagedPlayer(2);  // team 0 attacks
        deal->SetPartValue(70);
        // Both fields are set, so that the seat to move also leads the trick.
        deal->CurrentPlayer = seat;
        deal->TrickStartPlayer = seat;
        out.Clear();
        // Fifty iterations are just what the trace limit allows, so each playout has its line and
        // the count below can be exact.
        SearchDeal(*deal, 50, true);
        const std::string text = out.Text();
        int lines = 0;
        int won = 0;
        for (std::size_t at = text.find("    FINAL: "); at != std::string::npos; at = text.find("    FINAL: ", at + 1)) {
            const std::string line = text.substr(at, text.find('\n', at) - at);
            int team0 = 0;
            int team1 = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "    FINAL: Team0=%d, Team1=%d", &team0, &team1), 2) << line;
            const bool engagedWon = line.find("| Engaged WON (>= 70)") != std::string::npos;
            EXPECT_TRUE(engagedWon || line.find("| Engaged LOST (< 70)") != std::string::npos) << line;
            // Seat 2 is engaged and plays for team 0, so the verdict has to follow from team 0's
            // printed score and the part value of 70, whichever seat searches.
            EXPECT_EQ(engagedWon, team0 >= 70) << "seat " << seat << ": " << line;
            EXPECT_GE(team0 + team1, 130) << line;
            ++lines;
            won += engagedWon ? 1 : 0;
        }
        EXPECT_EQ(lines, 50);
        EXPECT_GT(won, 0);  // both outcomes occur, so a swapped frame would show
        EXPECT_LT(won, 50);
    }
}

// The trace observes the search: with every switch on, the answers are those of the untraced search.
TEST_F(MCTSTraceHelperTest, ATracedSearchGivesTheUntracedAnswers) {
    for (const uint64_t seed : {3u, 14u, 30u}) {
        for (const bool collector : {false, true}) {
            auto deal = RandomDeal(seed);
            kelvo::platform::Random moves(seed);
            // The seeds 3, 14 and 30 give 3, 0 and 2 moves, so one search starts from the
            // untouched deal.
            PlayRandomMoves(*deal, static_cast<int>(seed % 7), moves);  // some start in the middle of a trick

            // The round before left the switches on, and the first search has to run untraced.
            // Reset() wouldn't do, since it leaves IsEnabled() as it is.
            MCTSTraceHelper::ResetContext();
            SingingAwareDistribution plainSamples;
            const auto plain = SearchDeal(*deal, 120, true, collector ? &plainSamples : nullptr);

            MCTSTraceHelper::IsEnabled() = true;
            MCTSTraceHelper::CollectTreeData() = true;
            MCTSTraceHelper::TraceDeterminizationIndex() = std::nullopt;
            MCTSTraceHelper::TraceDeterminizationStart(*deal, 0, 1);
            MCTSTraceHelper::InitializeTreeData(*deal, 0, 1);
            SingingAwareDistribution tracedSamples;
            const auto traced = SearchDeal(*deal, 120, true, collector ? &tracedSamples : nullptr);

            ASSERT_GT(plain.size(), 1u) << "seed " << seed;  // a real search, not the one-move playout
            EXPECT_EQ(traced, plain) << "seed " << seed << (collector ? " with collector" : "");
            // Without a collector neither object is filled and the counts agree trivially. The
            // check matters in the rounds that pass one.
            EXPECT_EQ(tracedSamples.SampleCount(), plainSamples.SampleCount());
            EXPECT_EQ(tracedSamples.SamplesWithSinging(), plainSamples.SamplesWithSinging());
            EXPECT_TRUE(out.Contains("SUMMARY after 120 iterations:"));
            EXPECT_EQ(MCTSTraceHelper::CurrentTree()->TotalIterations, 120);
            // Otherwise the summary line of this round would satisfy the next round's check.
            out.Clear();
        }
    }
}

TEST_F(MCTSTraceHelperTest, ThePageEmbedsTheTreeWithoutLettingItCloseTheScript) {
    // This page also serves as the baseline: it has closing script tags of its own, and the second
    // page must have exactly as many.
    const std::string benign = MCTSTraceHelper::GenerateHtmlTemplate(R"({"title":"t","root":null})");
    EXPECT_NE(benign.find("<title>MCTS Tree Visualization</title>"), std::string::npos);
    for (const char* button : {">Expand All<", ">Collapse All<", ">Reset View<"}) {
        EXPECT_NE(benign.find(button), std::string::npos) << button;
    }
    EXPECT_NE(benign.find("d3.v7"), std::string::npos);
    EXPECT_NE(benign.find(R"(const treeData = {"title":"t","root":null};)"), std::string::npos);

    const std::string hostile = MCTSTraceHelper::GenerateHtmlTemplate(
        "{\"title\":\"</script><script>alert(1)</script> & \xE2\x80\xA8\"}");
    EXPECT_EQ(Occurrences(hostile, "</script>"), Occurrences(benign, "</script>"));
    EXPECT_EQ(hostile.find("alert(1)</"), std::string::npos);
    EXPECT_NE(hostile.find(R"({"title":"\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e \u0026 \u2028"})"),
              std::string::npos);
}

TEST_F(MCTSTraceHelperTest, ResetPutsTheCountersBack) {
    // Both counters get values other than 0, so that a reset that did nothing would be noticed.
    MCTSTraceHelper::CurrentDeterminizationIndex() = 7;
    MCTSTraceHelper::SetCurrentIteration(12);
    MCTSTraceHelper::IsEnabled() = true;
    MCTSTraceHelper::Reset();
    EXPECT_EQ(MCTSTraceHelper::CurrentDeterminizationIndex(), 0);
    EXPECT_EQ(MCTSTraceHelper::CurrentIteration(), 0);
    EXPECT_TRUE(MCTSTraceHelper::IsEnabled());  // the switches stay as they are
}

}  // namespace
}  // namespace kelvo_bot_tests
