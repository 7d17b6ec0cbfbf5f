// The single-deal search: its answers per root move, expansion and selection order, singing at expansion,
// the playouts' judgement, the collector, and the trace switches. Behaviour tests run on both paths.
#include <gtest/gtest.h>

#include <thread>

#include "bot/uct/compact_search.h"
#include "bot/uct/mcts_node_v2.h"
#include "bot/uct/mcts_rollout_simulator.h"
#include "bot/trace/mcts_trace_helper.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "bot/uct/singing_aware_distribution.h"
#include "bot/bot_fixture.h"
#include "bot/uct/seeded_search.h"
#include "platform/core/errors.h"
#include "platform/core/standard_output.h"

namespace kelvo_bot_tests {
namespace {

using kelvo_ai::MCTSConfigV2;
using kelvo_ai::MCTSMoveStatV2;
using kelvo_ai::MCTSNodeV2;
using kelvo_ai::MCTSPerspectiveContext;
using kelvo_ai::MCTSRandomStreams;
using kelvo_ai::MCTSRolloutSimulator;
using kelvo_ai::MCTSTraceHelper;
using kelvo_ai::SimpleMCTSEngineV2;
using kelvo_ai::SingingAwareDistribution;

MCTSConfigV2 Iterations(int n) {
    MCTSConfigV2 config;
    config.Iterations = n;
    return config;
}

std::string Moves(const std::vector<MCTSMoveStatV2>& stats) {
    std::string text;
    for (const MCTSMoveStatV2& s : stats) text += (text.empty() ? "" : " ") + s.Move.CardName() + ":" + std::to_string(s.Visits);
    return text;
}

// A deal where seat 0 leads with five cards and everyone follows freely.
DealSpec FiveCardDeal() {
    DealSpec spec;
    spec.Hands = {"1O 3C 7E 12B 4O", "2O 5C 6E 10B 5O", "3O 4C 5E 11B 6O", "7O 6C 4E 2B 10O"};
    spec.Trump = 'B';
    spec.Contract = 100;
    spec.Engaged = 0;
    return spec;
}

class SimpleMCTSEngineV2Test : public BotTest, public ::testing::WithParamInterface<bool> {
protected:
    SimpleMCTSEngineV2Test() : singing(11), playout(22) {
        engine.SetCompactPathEnabled(GetParam());
        engine.SetRandomStreams(MCTSRandomStreams{&singing, &playout});
    }
    std::vector<MCTSMoveStatV2> Search(const GameState& state, int iterations, SingingAwareDistribution* collector = nullptr) {
        auto stats = engine.RunSearch(state, MCTSPerspectiveContext::Create(state, state.CurrentPlayer), Iterations(iterations),
                                      collector);
        return stats;
    }

    kelvo::platform::Random singing;
    kelvo::platform::Random playout;
    SimpleMCTSEngineV2 engine;
};

TEST_P(SimpleMCTSEngineV2Test, NoLegalMoveGivesAnEmptyAnswer) {
    DealSpec spec;  // every hand empty
    auto state = MakeState(spec);
    EXPECT_TRUE(Search(*state, 50).empty());
}

TEST_P(SimpleMCTSEngineV2Test, OneLegalMoveIsOnePlayoutWithoutCollectorSample) {
    DealSpec spec = FiveCardDeal();
    spec.Trick = "2B";  // seat 3 led trumps; seat 0 must beat with its only trump
    spec.TrickStart = 3;
    spec.Hands[3] = "7O 6C 4E 10O";
    auto state = MakeState(spec);
    SingingAwareDistribution collector;
    const auto stats = Search(*state, 200, &collector);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].Move, Card(12, 'B'));
    EXPECT_EQ(stats[0].Visits, 1);
    // Every point of the deal ends with one team: 42 in the cards and the last-trick bonus.
    EXPECT_DOUBLE_EQ(stats[0].SumOwnScore + stats[0].SumOppScore, 52);
    EXPECT_EQ(collector.SampleCount(), 0);
}

TEST_P(SimpleMCTSEngineV2Test, ExpansionOrderAndUnexpandedMoves) {
    auto state = MakeState(FiveCardDeal());
    // Zero iterations: every move, none visited, in legal-move order.
    EXPECT_EQ(Moves(Search(*state, 0)), "1O:0 3C:0 7E:0 12B:0 4O:0");
    // Fewer iterations than moves: the expanded ones first (last legal move first), then the rest in order.
    EXPECT_EQ(Moves(Search(*state, 2)), "4O:1 12B:1 1O:0 3C:0 7E:0");
    // As many iterations as moves: each is expanded once before any is visited again.
    EXPECT_EQ(Moves(Search(*state, 5)), "4O:1 12B:1 7E:1 3C:1 1O:1");
    int total = 0;
    for (const MCTSMoveStatV2& s : Search(*state, 300)) total += s.Visits;
    EXPECT_EQ(total, 300);
}

TEST_P(SimpleMCTSEngineV2Test, TheCallersStateIsUnchangedAndOwnersAreRecorded) {
    auto state = RandomDeal(3);
    const std::string before = state->ToString();
    std::vector<std::string> hands;
    for (const DeckPtr& hand : state->PlayerDecks) hands.push_back(Names(*hand));
    Search(*state, 200);
    EXPECT_EQ(state->ToString(), before);
    for (std::size_t seat = 0; seat < 4; ++seat) EXPECT_EQ(Names(*state->PlayerDecks[seat]), hands[seat]);
    EXPECT_EQ(state->PlayedCards->Count(), 0);
    // Every card was played in some playout and is recorded with the seat that holds it.
    ASSERT_EQ(state->Context->RootCardOwner.Count(), 40);
    for (int seat = 0; seat < 4; ++seat) {
        for (const Card& card : *state->PlayerDecks[static_cast<std::size_t>(seat)]) {
            EXPECT_EQ(state->Context->RootCardOwner.TryGet(card), seat);
        }
    }
    EXPECT_EQ(MCTSTraceHelper::CurrentIteration(), 199);
}

TEST_P(SimpleMCTSEngineV2Test, CollectorGetsOneSampleEveryPlayoutAndLogsTheFirstThree) {
    // Seat 0 (engaged, contract 230) holds both pairs and won the last trick: it sings on its turn.
    DealSpec spec;
    spec.Hands = {"11O 12O 11C 12C 1E", "2E 3E 4E 5E 6E", "2B 3B 4B 5B 6B", "7B 10B 11B 12B 1B"};
    spec.Trump = 'C';
    spec.Contract = 230;
    spec.Engaged = 0;
    spec.LastWinner = 0;
    spec.Scores = {40, 20};
    auto state = MakeState(spec);
    SingingAwareDistribution collector;
    const auto stats = Search(*state, 120, &collector);
    EXPECT_EQ(collector.SampleCount(), 120);
    EXPECT_GT(collector.SamplesWithSinging(), 0);
    int sampled = 0;
    for (const std::string& line : log.Messages()) sampled += line.rfind("[SingingAware] Sample #", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sampled, 3);
    EXPECT_TRUE(log.Contains("[SingingAware] Sample #1: base="));
    // The expanded root children carry what seat 0 sang before the card: always a singing here.
    for (const MCTSMoveStatV2& s : stats) {
        ASSERT_GT(s.Visits, 0);
        EXPECT_TRUE(s.SingPoints == 20 || s.SingPoints == 40) << s.Move.CardName();
        EXPECT_EQ(s.SingPoints == 40, s.SingSuit == 'C');
    }
}

TEST_P(SimpleMCTSEngineV2Test, ATracedSearchRunsOnThePublicModelWithTheSameAnswer) {
    auto state = RandomDeal(5);
    const auto plain = Search(*state, 150);
    EXPECT_EQ(engine.LastSearchUsedCompactPath(), GetParam());

    kelvo::platform::StandardOutputCapture quiet;  // the trace's lines are not this test's subject
    MCTSTraceHelper::IsEnabled() = true;
    MCTSTraceHelper::CurrentDeterminizationIndex() = 0;
    singing = kelvo::platform::Random(11);
    playout = kelvo::platform::Random(22);
    const auto traced = Search(*state, 150);
    EXPECT_FALSE(engine.LastSearchUsedCompactPath());
    EXPECT_EQ(traced, plain);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SimpleMCTSEngineV2Test, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compact" : "Public"; });

class SimpleMCTSEngineV2PartsTest : public BotTest {};

TEST_F(SimpleMCTSEngineV2PartsTest, SelectionTakesUnvisitedThenTheFirstOfEqualValues) {
    SimpleMCTSEngineV2 engine;
    const MCTSConfigV2 config;
    MCTSNodeV2 root(std::nullopt, -1, nullptr);
    root.TotalSimulations = 10;
    for (const char* name : {"1O", "2O", "3O"}) {
        auto child = std::make_unique<MCTSNodeV2>(Card::FromString(name), 0, &root);
        child->TotalSimulations = 3;
        child->WinCount = 1;
        child->SumOwnScore = 90;
        root.AddChild(std::move(child));
    }
    EXPECT_EQ(engine.SelectChild(root, config), root.Children[0].get());
    root.Children[1]->WinCount = 2;
    EXPECT_EQ(engine.SelectChild(root, config), root.Children[1].get());
    root.Children[2]->TotalSimulations = 0;
    EXPECT_EQ(engine.SelectChild(root, config), root.Children[2].get());
    const double expected = 2.0 / 3 + 0.1 * ((90.0 / 3) / 230) + 1.414 * std::sqrt(std::log(11.0) / 3);
    EXPECT_DOUBLE_EQ(config.SelectionValue(2, 3, 90, std::log(11.0)), expected);
}

TEST_F(SimpleMCTSEngineV2PartsTest, NodeErrorsAndExpansion) {
    MCTSNodeV2 node(std::nullopt, -1, nullptr);
    try {
        node.LegalMoves();
        ADD_FAILURE();
    } catch (const kelvo::platform::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "LegalMoves not initialized. Call InitializeLegalMoves first.");
    }
    EXPECT_FALSE(node.PopUnexploredMove().has_value());

    auto state = MakeState(FiveCardDeal());
    const std::vector<Card> allowed = Cards("3C 7E");
    node.InitializeLegalMoves(*state, &allowed);
    node.InitializeLegalMoves(*state);  // only the first call counts
    EXPECT_EQ(Names(node.LegalMoves()), "3C 7E");
    SimpleMCTSEngineV2 engine;
    MCTSNodeV2* child = engine.Expand(node, *state);
    EXPECT_EQ(child->Move, Card(7, 'E'));
    EXPECT_EQ(child->MovePlayerId, 0);
    EXPECT_EQ(state->CurrentPlayer, 1);
    EXPECT_EQ(node.FindChild(Card(7, 'E')), child);
    engine.Expand(node, *state);
    EXPECT_TRUE(node.IsFullyExpanded());
    try {
        engine.Expand(node, *state);
        ADD_FAILURE();
    } catch (const kelvo::platform::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Expand called but no unexplored moves available");
    }
}

TEST_F(SimpleMCTSEngineV2PartsTest, PlayoutsJudgeInThePerspectivesFrame) {
    // The last trick: seat 0 leads, team 0 (engaged, contract 100) stands at 80.
    DealSpec spec;
    spec.Hands = {"1O", "2O", "3O", "4O"};
    spec.Trump = 'C';
    spec.Contract = 100;
    spec.Engaged = 2;
    spec.Scores = {80, 50};
    auto state = MakeState(spec);
    // 1O wins 21 points and the last-trick bonus: team 0 ends at 111.
    const auto [attackerWon, own, opp] = MCTSRolloutSimulator::Simulate(*state, MCTSPerspectiveContext::Create(*state, 0));
    EXPECT_TRUE(attackerWon);
    EXPECT_EQ(own, 111);
    EXPECT_EQ(opp, 50);
    const auto [defenderWon, defOwn, defOpp] = MCTSRolloutSimulator::Simulate(*state, MCTSPerspectiveContext::Create(*state, 1));
    EXPECT_FALSE(defenderWon);
    EXPECT_EQ(defOwn, 50);
    EXPECT_EQ(defOpp, 111);

    state->SetPartValue(112);
    EXPECT_TRUE(std::get<0>(MCTSRolloutSimulator::Simulate(*state, MCTSPerspectiveContext::Create(*state, 3))));

    // A finished deal plays nothing and draws nothing.
    DealSpec done;
    done.Scores = {70, 60};
    auto finished = MakeState(done);
    ScriptedRandom draws;
    const auto result = MCTSRolloutSimulator::Simulate(*finished, MCTSPerspectiveContext::Create(*finished, 0),
                                                       MCTSRandomStreams{&draws, &draws});
    EXPECT_EQ(std::get<1>(result), 70);
    EXPECT_EQ(std::get<2>(result), 60);
    EXPECT_TRUE(draws.bounds.empty());
}

TEST_F(SimpleMCTSEngineV2PartsTest, DetailedPlayoutSplitsSingingFromBasePoints) {
    // Seat 1 of the engaged team sings its pair at once; seat 3 then has its own pair too.
    DealSpec spec;
    spec.Hands = {"2O", "11E 12E", "4O", "11C 12C"};
    spec.Hands[0] += " 5O";
    spec.Hands[2] += " 6O";
    spec.Trump = 'O';
    spec.Contract = 110;
    spec.Engaged = 1;
    spec.LastWinner = 1;
    spec.Current = 1;
    spec.TrickStart = 1;
    auto state = MakeState(spec);
    kelvo::platform::Random random(1);
    const auto result = MCTSRolloutSimulator::SimulateDetailed(*state, MCTSPerspectiveContext::Create(*state, 3),
                                                               MCTSRandomStreams{&random, &random});
    ASSERT_FALSE(result.OwnSingEvents.empty());
    EXPECT_EQ(result.OwnSingEvents[0], 20);
    EXPECT_TRUE(result.OppSingEvents.empty());
    EXPECT_EQ(result.OwnTotalScore() + result.OppTotalScore(), 3 + 4 + 3 + 4 + 10 + 20 * static_cast<int>(result.OwnSingEvents.size()));
}

TEST_F(SimpleMCTSEngineV2PartsTest, SearchesOnSeveralThreadsAtOnceGiveTheirSerialAnswers) {
    // As with the parallel switch: one engine and its own streams per worker, every deal a copy of one root
    // sharing its context, the pools and the iteration counter written by all at once.
    auto root = RandomDeal(9);
    constexpr int Workers = 4;
    const auto search = [&root](int worker) {
        PooledGameState deal = root->Clone();
        return RunSeededSearch(*deal, worker,
                               {static_cast<uint64_t>(worker), static_cast<uint64_t>(worker + 100), worker % 2 == 0, 300})
            .Stats;
    };
    std::vector<std::vector<MCTSMoveStatV2>> serial;
    for (int worker = 0; worker < Workers; ++worker) serial.push_back(search(worker));

    std::vector<std::vector<MCTSMoveStatV2>> parallel(Workers);
    std::vector<std::thread> threads;
    for (int worker = 0; worker < Workers; ++worker) {
        threads.emplace_back([&, worker] { parallel[static_cast<std::size_t>(worker)] = search(worker); });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(parallel, serial);
    EXPECT_EQ(MCTSTraceHelper::CurrentIteration(), 299);
}

TEST_F(SimpleMCTSEngineV2PartsTest, TraceSwitchesAreOffByDefault) {
    EXPECT_FALSE(MCTSTraceHelper::IsEnabled());
    EXPECT_FALSE(MCTSTraceHelper::CollectTreeData());
    EXPECT_FALSE(MCTSTraceHelper::ShouldTrace());
    EXPECT_FALSE(MCTSTraceHelper::ShouldTraceIteration());

    MCTSTraceHelper::IsEnabled() = true;
    EXPECT_TRUE(MCTSTraceHelper::ShouldTrace());  // the first sampled deal only
    MCTSTraceHelper::CurrentDeterminizationIndex() = 1;
    EXPECT_FALSE(MCTSTraceHelper::ShouldTrace());
    MCTSTraceHelper::TraceDeterminizationIndex() = std::nullopt;
    EXPECT_TRUE(MCTSTraceHelper::ShouldTrace());
    MCTSTraceHelper::SetCurrentIteration(50);
    EXPECT_FALSE(MCTSTraceHelper::ShouldTraceIteration());
    MCTSTraceHelper::SetCurrentIteration(49);
    EXPECT_TRUE(MCTSTraceHelper::ShouldTraceIteration());

    EXPECT_EQ(MCTSTraceHelper::FormatPlayerLabel(2, 3), "P1/Partner");
    EXPECT_EQ(MCTSTraceHelper::FormatPlayerLabel(0, 3), "P3 (Player)");
}

}  // namespace
}  // namespace kelvo_bot_tests
