// The card-play search: the single-card shortcut, caller deals, the sampling error, the ranking, the singing
// vote, reproducibility (sequential and parallel), and the worked end game.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "bot/trace/mcts_trace_helper.h"
#include "bot/search/hand_determinizer_tests.h"
#include "bot/search/search_fixture.h"
#include "platform/core/errors.h"

namespace kelvo_bot_tests {
namespace {

// Runs the card search on small positions and checks what it hands back: the chosen card, the
// singing, the statistics per card, the deals used and the unique count. Since the search draws at
// random, the tests rely on facts that hold for any draw, such as visits adding up to deals times
// iterations, or they fix the seeds before building an engine. Ranking and the singing vote are
// static and run on made-up numbers without a search. Decide wraps one run for the tests that
// compare or add up statistics.
class SimpleISMCTSEngineTest : public InformationSetTest {
protected:
    // The config is handed out as a shared pointer, so a test can keep it and flip a switch after
    // the engine has been built. Total visits of a run are deals times iterations, 1440 with the
    // defaults.
    static std::shared_ptr<SimpleISMCTSConfig> SmallConfig(int deals = 12, int iterations = 120) {
        auto config = SimpleISMCTSConfig::Create();
        config->DeterminizationCount = deals;
        config->IterationsPerDeterminization = iterations;
        return config;
    }
};

TEST_F(SimpleISMCTSEngineTest, ASingleLegalCardIsPlayedAtOnceWithTheBestSinging) {
    // Seat 0 (engaged team) won the last trick and holds 11C 12C 11B 12B with trump B; the trick forces 1O.
    DealSpec spec;
    spec.Hands = {"1O 11C 12C 11B 12B", "2O 4C 5C 6C 7C", "3O 4E 5E 6E 7E", "4O 4B 5B 6B 7B"};
    // Seat 3 led 7O and 1O is the one card of that suit in seat 0's hand, so following suit leaves
    // no choice.
    spec.Trick = "7O";
    spec.Trump = 'B';
    spec.Contract = 110;
    spec.Engaged = 0;
    spec.Current = 0;
    spec.TrickStart = 3;
    spec.LastWinner = 0;
    SamplerScenario position = MakePosition(spec, 0);
    // Taking 11C away breaks the C pair, and 2E keeps the hand at five cards without adding a
    // legal move.
    position.State->PlayerDecks[0]->RemoveCard(Card::FromString("11C"));  // only the trump pair is left to sing
    position.State->PlayerDecks[0]->AddCard(Card::FromString("2E"));
    SimpleISMCTSEngine engine(SmallConfig(), true);
    // The singing and the unique count start with values that no run would produce, so the checks
    // below prove that the shortcut overwrites them.
    SingingChoice singing{7, 'X'};
    std::vector<ISMCTSMoveStat> stats;
    std::vector<SharedGameState> used;
    int unique = -1;
    // Cleared here so that the empty log checked below speaks for the shortcut alone.
    log.Clear();
    const Card card = engine.RunPlainISMCTS(*position.State, position.Info, 0, singing, stats, used, unique);
    EXPECT_EQ(card.CardName(), "1O");
    ASSERT_EQ(stats.size(), 1u);
    // The statistics are a fixed entry rather than a search result: one visit, the full share 1.0,
    // an even win chance of 0.5 and no wins.
    EXPECT_EQ(stats[0], ISMCTSMoveStat(Card::FromString("1O"), 1, 0, 0, 1.0, 0.5, 0));
    EXPECT_EQ(singing, SingingChoice(40, std::nullopt));  // the trump pair, named without a suit
    EXPECT_TRUE(used.empty());
    EXPECT_EQ(unique, 0);
    EXPECT_TRUE(log.Messages().empty());

    // A plain suit keeps its letter; 40 in trump beats 20 in C.
    position.State->PlayerDecks[0]->AddCard(Card::FromString("11C"));
    engine.RunPlainISMCTS(*position.State, position.Info, 0, singing, stats, used, unique);
    EXPECT_EQ(singing, SingingChoice(40, std::nullopt));
    // With O as trump, neither pair is in trump any more. C and B are both worth 20, and C is
    // reported with its letter.
    position.State->SetPartFire('O');
    engine.RunPlainISMCTS(*position.State, position.Info, 0, singing, stats, used, unique);
    EXPECT_EQ(singing, SingingChoice(20, 'C'));  // first of the equal options
}

TEST_F(SimpleISMCTSEngineTest, CallerDealsAreSearchedWithoutSampling) {
    SamplerScenario endgame = MakeEndgame();
    std::vector<SharedGameState> deals;
    // The three clones hold the same hands. The unique count is still 3 further down, because
    // deals from the caller are counted as they come and not compared.
    for (int i = 0; i < 3; ++i) deals.emplace_back(endgame.State->Clone());
    // The config asks for 50 deals, but the three supplied ones replace that number.
    SimpleISMCTSEngine engine(SmallConfig(50, 60), true);
    SingingChoice singing;
    std::vector<ISMCTSMoveStat> stats;
    std::vector<SharedGameState> used;
    int unique = 0;
    log.Clear();
    // A huge prior on 2B may shift visits towards that card, but it must not change their total or
    // the sum of the shares.
    std::map<std::string, double> priors{{"2B", 1e9}};
    engine.RunSearch(*endgame.State, endgame.Info, 1, singing, stats, &priors, deals, used, unique);
    EXPECT_EQ(unique, 3);
    EXPECT_EQ(used, deals);
    EXPECT_FALSE(log.Contains("[SimpleISMCTS] Determinizations:"));
    ASSERT_EQ(stats.size(), 2u);
    // Three deals of 60 iterations give 180 visits. Just the sum is checked, since the split
    // between the two cards depends on the draw.
    EXPECT_EQ(stats[0].Visits + stats[1].Visits, 3 * 60);
    EXPECT_DOUBLE_EQ(stats[0].SoftProb + stats[1].SoftProb, 1.0);
}

TEST_F(SimpleISMCTSEngineTest, TheSamplingReportIsOneLineAndOnlyWhileDealsAreNotShown) {
    SamplerScenario endgame = MakeEndgame();
    auto config = SmallConfig(5, 20);
    SimpleISMCTSEngine engine(config, true);
    SingingChoice singing;
    std::vector<ISMCTSMoveStat> stats;
    std::vector<SharedGameState> used;
    int unique = 0;
    engine.RunPlainISMCTS(*endgame.State, endgame.Info, 1, singing, stats, used, unique);
    // Duplicates stay in the list: five deals are returned even when the unique count is lower.
    // The expected log line is therefore built from the count the run reported.
    EXPECT_EQ(used.size(), 5u);
    EXPECT_TRUE(log.Contains("[SimpleISMCTS] Determinizations: 5/5 (attempts 1, dupes " +
                             std::to_string(5 - unique) + ", unique " + std::to_string(unique) + ")"));
    log.Clear();
    // The engine holds the same config object, so the switch works on the next run without a new
    // engine. The log was cleared first, as the earlier report would still match.
    config->ShowDeterminizations = true;
    engine.RunPlainISMCTS(*endgame.State, endgame.Info, 1, singing, stats, used, unique);
    EXPECT_FALSE(log.Contains("[SimpleISMCTS] Determinizations:"));
}

TEST_F(SimpleISMCTSEngineTest, NoDealRaisesTheFatalReport) {
    SamplerScenario endgame = MakeEndgame();
    // Id 4 is the partner of seat 1, so the report has to name this constraint under P3 (Partner).
    endgame.Info.Constraints().AddConstraint(4, MCTS2_Standalone::InformationSet::CardConstraint::ConstraintType::IsBidder, 1);
    // Id 3 gets an empty deck and id 4 is left out. The report must tell the two apart, as 0 cards
    // and as MISSING.
    endgame.Info.SetPossibleCardsForPerspective(1, {{1, GDeck("3C 4C 11C 12C 3E")}, {2, GDeck("2E 2B")}, {3, GDeck("")}});
    // A target of 0 deals yields none, which is how the test reaches the error without needing an
    // impossible position.
    SimpleISMCTSEngine engine(SmallConfig(0, 10), false);
    // The outputs are filled beforehand because they must be reset even though the call ends in an
    // exception, as the checks after the catch show.
    SingingChoice singing{5, 'O'};
    std::vector<ISMCTSMoveStat> stats{Stat("1O", 1, 0, 0, 1, 0.5)};
    std::vector<SharedGameState> used;
    int unique = 9;
    try {
        engine.RunPlainISMCTS(*endgame.State, endgame.Info, 1, singing, stats, used, unique);
        // Reached just when no exception came; FAIL ends the test there, before the reset checks.
        FAIL() << "no error";
    } catch (const kelvo::platform::InvalidOperationException& error) {
        // P0 shows 5 possible cards but 38 with a probability, because the override above replaces
        // the possible cards and leaves the probabilities as they were.
        const std::string expected =
            "FATAL: Failed to generate ANY valid determinizations!\n"
            "Perspective player: 1\nTarget count: 0\nMax attempts: 5000\nActual attempts: 1\n"
            "Duplicates encountered: 0\nPossible cards per player:\n"
            "  P0 (playerId=1): 5 cards\n    Cards: 3C, 4C, 11C, 12C, 3E\n"
            "  P1 (playerId=2): 2 cards\n    Cards: 2E, 2B\n"
            "  P2 (playerId=3): 0 cards\n    Cards: \n"
            "  P3 (playerId=4): MISSING from dictionary!\n"
            "Active constraints: P3 (Partner):IsBidder\n"
            "Card probabilities per player:\n"
            "  P0: 38 cards with prob > 0.1%\n  P1: 2 cards with prob > 0.1%\n"
            "  P2: 38 cards with prob > 0.1%\n  P3: 38 cards with prob > 0.1%\n";
        EXPECT_EQ(std::string(error.what()), expected);
    }
    EXPECT_TRUE(stats.empty());
    EXPECT_EQ(singing, SingingChoice(0, std::nullopt));
    EXPECT_TRUE(used.empty());
    EXPECT_EQ(unique, 0);
}

TEST_F(SimpleISMCTSEngineTest, RankingRules) {
    // For an attacker these numbers give three different orders: 1O 7O 4C by visits, 1O 4C 7O by
    // win share and 4C 7O 1O by score. A mode that reads the wrong field is therefore noticed.
    const std::vector<ISMCTSMoveStat> stats{Stat("7O", 300, 60, 70, 0.3, 0.20), Stat("1O", 500, 40, 90, 0.5, 0.60),
                                            Stat("4C", 200, 90, 40, 0.2, 0.40)};
    auto names = [](const std::vector<ISMCTSMoveStat>& ranked) {
        std::string text;
        for (const auto& s : ranked) text += s.Move.CardName() + " ";
        return text;
    };
    // Visit ranking ignores score and win share entirely.
    EXPECT_EQ(names(SimpleISMCTSEngine::RankStatsStatic(stats, true, true, true)), "1O 7O 4C ");
    // Probability mode: a defender wants the card the engaged team won least often.
    EXPECT_EQ(names(SimpleISMCTSEngine::RankStatsStatic(stats, false, true, false)), "7O 4C 1O ");
    EXPECT_EQ(names(SimpleISMCTSEngine::RankStatsStatic(stats, true, true, false)), "1O 4C 7O ");
    // Score mode: the engaged mean for an attacker, its negation for a defender.
    EXPECT_EQ(names(SimpleISMCTSEngine::RankStatsStatic(stats, true, false, false)), "4C 7O 1O ");
    // The negated engaged means are -40, -60 and -90, so 1O comes first. That the visit order
    // looks the same is a coincidence of these numbers.
    EXPECT_EQ(names(SimpleISMCTSEngine::RankStatsStatic(stats, false, false, false)), "1O 7O 4C ");
    // Equal keys keep the input order.
    const std::vector<ISMCTSMoveStat> tied{Stat("5E", 100, 1, 1, 0.5, 0.5), Stat("4E", 100, 9, 1, 0.5, 0.5)};
    // The mean scores 1 and 9 differ but do not break the tie between 100 and 100 visits.
    EXPECT_EQ(names(SimpleISMCTSEngine::RankStatsStatic(tied, true, false, true)), "5E 4E ");

    // A null config is accepted: the engine then has settings of its own, which Config() lets the
    // test change.
    SimpleISMCTSEngine engine(nullptr, false);
    DealSpec spec;
    spec.Hands = {"1O 2O 3O 4O 5O 6O 7O 10O 11O 12O", "", "", ""};
    auto state = MakeState(spec);
    EXPECT_TRUE(engine.ShouldUseProbabilityMode(*state));  // a hand never exceeds the threshold of 10
    // Ten cards are above 9, so the mode is off. The limit itself counts as inside, which is why
    // the default of 10 passed for the same hand.
    engine.Config().ProbabilityModeCardThreshold = 9;
    EXPECT_FALSE(engine.ShouldUseProbabilityMode(*state));
    engine.Config().ProbabilityModeCardThreshold = 0;
    EXPECT_FALSE(engine.ShouldUseProbabilityMode(*state));
}

TEST_F(SimpleISMCTSEngineTest, SingingVote) {
    using V = std::vector<SingingChoice>;
    // Two votes for C and two for E end in a tie, which goes to C, the one voted for first.
    EXPECT_EQ(SimpleISMCTSEngine::SelectSingingVote(V{{20, 'C'}, {20, 'E'}, {20, 'E'}, {20, 'C'}}), SingingChoice(20, 'C'));
    // The 40 wins by two votes to one, not by its higher value; the next check has no singing beat
    // a single 20 in the same way.
    EXPECT_EQ(SimpleISMCTSEngine::SelectSingingVote(V{{20, 'C'}, {40, std::nullopt}, {40, std::nullopt}}),
              SingingChoice(40, std::nullopt));
    EXPECT_EQ(SimpleISMCTSEngine::SelectSingingVote(V{{0, std::nullopt}, {0, std::nullopt}, {20, 'C'}}),
              SingingChoice(0, std::nullopt));  // the largest group does not sing
    EXPECT_EQ(SimpleISMCTSEngine::SelectSingingVote(V{}), SingingChoice(0, std::nullopt));
}

// Search statistics of one decision, for comparisons.
std::vector<ISMCTSMoveStat> Decide(SimpleISMCTSEngine& engine, const SamplerScenario& position, Card& card,
                                   SingingChoice& singing) {
    std::vector<ISMCTSMoveStat> stats;
    std::vector<SharedGameState> used;
    int unique = 0;
    // Card and singing go back through the reference parameters, while the deals and the unique
    // count are dropped. The containers are local, so concurrent callers share just the engine and
    // the position.
    card = engine.RunPlainISMCTS(*position.State, position.Info, position.Perspective, singing, stats, used, unique);
    return stats;
}

TEST_F(SimpleISMCTSEngineTest, FixedSeedsRepeatADecisionAndTheParallelRunAgrees) {
    const PlayedPosition position = MakePlayedPosition(11, 9);
    std::vector<ISMCTSMoveStat> first;
    std::vector<ISMCTSMoveStat> parallel;
    Card card1{1, 'O'};
    Card card2{1, 'O'};
    SingingChoice sing1;
    SingingChoice sing2;
    {
        // The seed is set again before each of the three engines. The comparison means something
        // only if every run starts from the same point.
        kelvo::platform::RandomSeeds::SetFixed(77);
        SimpleISMCTSEngine engine(SmallConfig(10, 200), false);
        first = Decide(engine, position, card1, sing1);
    }
    {
        kelvo::platform::RandomSeeds::SetFixed(77);
        // A new engine rules out that the result repeats because of something kept from the first
        // run.
        SimpleISMCTSEngine engine(SmallConfig(10, 200), false);
        std::vector<ISMCTSMoveStat> again = Decide(engine, position, card2, sing2);
        EXPECT_EQ(again, first);
        EXPECT_EQ(card2, card1);
        EXPECT_EQ(sing2, sing1);
    }
    {
        kelvo::platform::RandomSeeds::SetFixed(77);
        auto config = SmallConfig(10, 200);
        config->EnableParallel = true;
        // Up to four workers share ten deals, so they can finish in a different order from the
        // sequential run.
        config->MaxDegreeOfParallelism = 4;
        SimpleISMCTSEngine engine(config, false);
        parallel = Decide(engine, position, card2, sing2);
    }
    // Each deal draws from its own streams and the per-card sums do not depend on the order of the deals.
    EXPECT_EQ(parallel, first);
    EXPECT_EQ(card2, card1);
    int total = 0;
    for (const auto& s : first) total += s.Visits;
    // Each iteration adds one visit to one of the legal cards, which makes 2000 in total.
    EXPECT_EQ(total, 10 * 200);
}

TEST_F(SimpleISMCTSEngineTest, ConcurrentCallersShareOneEngineSafely) {
    const PlayedPosition position = MakePlayedPosition(5, 13);
    SimpleISMCTSEngine engine(SmallConfig(8, 150), false);
    auto run = [&] {
        Card card{1, 'O'};
        SingingChoice singing;
        const auto stats = Decide(engine, position, card, singing);
        int visits = 0;
        for (const auto& s : stats) visits += s.Visits;
        return visits;
    };
    // The async policy forces a separate thread. With the default policy the call could be
    // deferred until get(), and the two searches would not overlap.
    auto other = std::async(std::launch::async, run);
    EXPECT_EQ(run(), 8 * 150);
    // get() waits for the other search and rethrows an exception from it. Each caller must count
    // its own 1200 visits, so visits that leaked between the runs would show.
    EXPECT_EQ(other.get(), 8 * 150);
}

TEST_F(SimpleISMCTSEngineTest, WithTheTraceOnDealsRunInOrderAndEachIsAnnounced) {
    SamplerScenario endgame = MakeEndgame();
    kelvo_ai::MCTSTraceHelper::IsEnabled() = true;
    // The number selects the deal to print and counts from 1, like the printed heading: 2 shows
    // #2/4, and #1/4 stays out of the output.
    kelvo_ai::MCTSTraceHelper::TraceDeterminizationIndex() = 2;
    auto config = SmallConfig(4, 10);
    config->EnableParallel = true;  // the trace always runs the deals one after another
    SimpleISMCTSEngine engine(config, false);
    SingingChoice singing;
    std::vector<ISMCTSMoveStat> stats;
    std::vector<SharedGameState> used;
    int unique = 0;
    engine.RunPlainISMCTS(*endgame.State, endgame.Info, 1, singing, stats, used, unique);
    // The current index counts from 0, so after four deals in order it stands at 3.
    EXPECT_EQ(kelvo_ai::MCTSTraceHelper::CurrentDeterminizationIndex(), 3);
    EXPECT_NE(out.Text().find("Determinization #2/4"), std::string::npos);
    EXPECT_EQ(out.Text().find("Determinization #1/4"), std::string::npos);
}

// The worked end game: leading 2E lets seat 1 trump the last trick, leading 2B loses it.
TEST_F(SimpleISMCTSEngineTest, TheEndGamePicks2EForNearlyEverySeed) {
    using MCTS2_Standalone::Core::ISMCTS::Tests::HandDeterminizerTests;
    int correct = 0;
    constexpr int seeds = 20;
    for (int seed = 1; seed <= seeds; ++seed) {
        kelvo::platform::RandomSeeds::SetFixed(static_cast<uint64_t>(seed) * 1009);
        // Without clearing, the success line of an earlier seed would be found again and counted
        // for a later one.
        log.Clear();
        HandDeterminizerTests::Test_ISMCTS_EndgameScenario();
        // The scenario's result is read from its log line, so rewording that message would make
        // this test count zero.
        if (log.Contains("✓ CORRECT: 2E selected (guarantees last trick win + 10pt bonus)")) ++correct;
    }
    // One miss is allowed, 19 of 20, because the search is random and a seed may favour the other
    // card. The count is printed on failure.
    EXPECT_GE(correct, seeds - 1) << correct;
}

TEST_F(SimpleISMCTSEngineTest, StatisticsStayInRankingOrderWhenTheHardBlockSwitches) {
    // Seat 3 led 2O; seat 0 wins both tricks with 3O and 1O in either order, so every deal splits its visits
    // evenly and the tie keeps the hand's order: 3O, under its own ace, ranks first and is blocked.
    DealSpec spec;
    spec.Hands = {"3O 1O", "4C 5C", "6C 7C", "2O 4E"};
    spec.Trump = 'B';
    spec.Contract = 70;
    spec.Engaged = 0;
    spec.Current = 0;
    spec.TrickStart = 3;
    SamplerScenario position = MakePosition(spec, 0);
    // MakePosition built the information set while seat 3 still held 2O. The lead is therefore
    // replayed afterwards: out of the hand, onto the table, then reported under id 4.
    position.State->PlayerDecks[3]->RemoveCard(Card::FromString("2O"));
    position.State->PlayedCards->AddCard(Card::FromString("2O"));
    position.Info.UpdateAfterCardPlayed(4, GC("2O"), GCards("2O"), 'B');
    auto config = SmallConfig(6, 100);
    // With the tie-breaker off, the switch seen below can come from the hard block alone.
    config->EnableSafetyTieBreaker = false;
    SimpleISMCTSEngine engine(config, false);
    std::vector<ISMCTSMoveStat> stats;
    SingingChoice singing;
    std::vector<SharedGameState> used;
    int unique = 0;
    const Card card = engine.RunPlainISMCTS(*position.State, position.Info, 0, singing, stats, used, unique);
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].Move.CardName(), "3O");
    // Six deals of 100 iterations split into 300 and 300. That is a visit ratio of 1.0, below the
    // 3.0 named in the log line.
    EXPECT_EQ(stats[0].Visits, stats[1].Visits);
    // The played card differs from the first row of the statistics, so a caller must use the
    // returned card and not stats[0].
    EXPECT_EQ(card.CardName(), "1O");
    EXPECT_TRUE(log.Contains("[HardBlock] Blocking 3O (Rule 2): visit ratio below 3.0x threshold"));
    EXPECT_TRUE(log.Contains("[HardBlock] Switching to safe alternative: 1O"));
}

}  // namespace
}  // namespace kelvo_bot_tests
