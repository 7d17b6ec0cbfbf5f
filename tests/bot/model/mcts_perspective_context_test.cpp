// The search's perspective (attacker or defender, the win rule) and the seat labels of the bot logs, with
// the text forms of the search's results.
#include <gtest/gtest.h>

#include "bot/uct/mcts_move_stat_v2.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/uct/rollout_result_detailed.h"
#include "bot/bot_fixture.h"

namespace kelvo_bot_tests {
namespace {

using kelvo_ai::MCTSPerspectiveContext;

class MCTSPerspectiveContextTest : public BotTest {};

// Labels depend on a seat's distance from the viewer, (seat - viewer) mod 4: 0 is Me, 1 OppR, 2
// Partner, 3 OppL. For viewer 3, seat 0 gives (0 - 3 + 4) mod 4 = 1, hence OppR.
TEST_F(MCTSPerspectiveContextTest, RolesAndLabels) {
    const MCTSPerspectiveContext fromZero = MCTSPerspectiveContext::CreateForDisplay(0);
    EXPECT_EQ(fromZero.FormatPlayer(0), "P0 (Me)");
    EXPECT_EQ(fromZero.FormatPlayer(1), "P1 (OppR)");
    EXPECT_EQ(fromZero.FormatPlayer(2), "P2 (Partner)");
    EXPECT_EQ(fromZero.FormatPlayer(3), "P3 (OppL)");
    const MCTSPerspectiveContext fromThree = MCTSPerspectiveContext::CreateForDisplay(3);
    EXPECT_EQ(fromThree.FormatPlayer(0), "P0 (OppR)");
    // The reverse mapping, from role to seat, wraps the same way: (3 + 2) mod 4 = 1.
    EXPECT_EQ(fromThree.GetPlayerFromRole(MCTSPerspectiveContext::Partner), 1);
    // A role outside 0 to 3 still yields text instead of failing.
    EXPECT_EQ(MCTSPerspectiveContext::FormatRole(4), "Role4");
    // The label has 12 characters, so width 14 adds two trailing spaces; a width below its length
    // must not cut it.
    EXPECT_EQ(fromZero.FormatPlayerWithPadding(2, 14), "P2 (Partner)  ");
    EXPECT_EQ(fromZero.FormatPlayerWithPadding(2, 0), "P2 (Partner)");

    const MCTSPerspectiveContext teamOne = MCTSPerspectiveContext::CreateForDisplay(1);
    // Scores are indexed by team (seat mod 2), and the viewer's team is printed first whatever its
    // index.
    EXPECT_EQ(teamOne.FormatScores({60, 45}), "{Own:45 - Opp:60}");
}

TEST_F(MCTSPerspectiveContextTest, CreateJudgesAttackersAgainstTheContract) {
    DealSpec spec;
    spec.Contract = 120;
    // Seat 3 engages team 1, which makes seat 1 an attacker and seat 2 a defender.
    spec.Engaged = 3;
    auto state = MakeState(spec);
    const auto attacker = MCTSPerspectiveContext::Create(*state, 1);
    EXPECT_TRUE(attacker.IsAttacker());
    EXPECT_EQ(attacker.PartValue(), 120);
    // The viewer's own score comes first. Attackers win on reaching the contract exactly.
    EXPECT_TRUE(attacker.DidWeWin(120, 0));
    EXPECT_FALSE(attacker.DidWeWin(119, 0));
    const auto defender = MCTSPerspectiveContext::Create(*state, 2);
    EXPECT_FALSE(defender.IsAttacker());
    EXPECT_TRUE(defender.DidWeWin(0, 119));
    // A defender's own points don't count: 200 still loses once the attackers reach 120.
    EXPECT_FALSE(defender.DidWeWin(200, 120));

    // With nobody engaged and no part value, every seat counts as a defender and the part value
    // reads as 0.
    state->SetEngagedPlayer(-1);
    state->SetPartValue(std::nullopt);
    for (int seat = 0; seat < 4; ++seat) EXPECT_FALSE(MCTSPerspectiveContext::Create(*state, seat).IsAttacker());
    EXPECT_EQ(MCTSPerspectiveContext::Create(*state, 0).PartValue(), 0);
    EXPECT_TRUE(MCTSPerspectiveContext(2, 0, 80).IsAttacker());
}

TEST_F(MCTSPerspectiveContextTest, PerspectiveLogString) {
    const MCTSPerspectiveContext context = MCTSPerspectiveContext::CreateForDisplay(1);
    // The whole text is compared, so spacing and the closing rule of 32 signs matter.
    EXPECT_EQ(context.ToPerspectiveLogString({30, 70}),
              "=== MCTS Perspective Context ===\n"
              "Perspective: P1 | Team: 1\n"
              "\n"
              "[Player Roles]\n"
              "P0 -> OppL (Team 0 = Opp)\n"
              "P1 -> Me (Team 1 = Own) <-\n"
              "P2 -> OppR (Team 0 = Opp)\n"
              "P3 -> Partner (Team 1 = Own)\n"
              "\n"
              "[Scores with Perspective]\n"
              "Team 0: 30 (Opp)\n"
              "Team 1: 70 (Own)\n"
              "Formatted: {Own:70 - Opp:30}\n" +
                  std::string(32, '=') + "\n");
}

TEST_F(MCTSPerspectiveContextTest, ResultTexts) {
    kelvo_ai::MCTSMoveStatV2 stat;
    stat.Move = Card(12, 'B');
    stat.Visits = 4;
    stat.WinCount = 1;
    stat.SumOwnScore = 250;
    stat.SumOppScore = 90;
    // Totals are divided by visits: 1/4, 250/4 and 90/4.
    EXPECT_EQ(stat.ToString(), Card(12, 'B').ToString() + ": 4v, 25.0 % win, Own:62.5, Opp:22.5");
    // Zero visits must not divide by zero: the win share falls back to an even 0.5, the mean score
    // to 0.
    kelvo_ai::MCTSMoveStatV2 unvisited;
    EXPECT_DOUBLE_EQ(unvisited.PWin(), 0.5);
    EXPECT_DOUBLE_EQ(unvisited.MeanOwnScore(), 0.0);

    // Each side's total is its base plus its list, 80 + 20 + 40 = 140; an empty list adds nothing.
    kelvo_ai::RolloutResultDetailed result{true, 80, 50, {20, 40}, {}};
    EXPECT_EQ(result.ToString(), "RolloutResult(Won=True, Own=80+[20,40]=140, Opp=50+[]=50)");
}

}  // namespace
}  // namespace kelvo_bot_tests
