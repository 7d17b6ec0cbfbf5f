// The bidding and trump engine: hand measures, which suits are searched, the bid rules, and the bid
// examples end to end with their strategies and closing log lines.
#include <gtest/gtest.h>

#include "bot/search/ismcts_engagement_engine.h"
#include "bot/search/search_fixture.h"
#include "platform/core/thread_pool.h"

namespace kelvo_bot_tests {
namespace {

using kelvo_ai::EngagementDecision;
using kelvo_ai::ISMCTSEngagementConfig;
using kelvo_ai::ISMCTSEngagementEngine;
using kelvo_ai::TrumpEngagementResult;

// Checks how the bidding engine values a hand, picks the suits worth searching and turns win
// probabilities into a bid, a push, a 70 signal or an exit. The hand and bid rules are static
// functions, tested directly on made-up move lists or on a state that deals cards to seat 0 alone.
// The full decisions start from the fixture's bidding position, run a small search and are read
// back from the decision and the captured log. The search writes to the context it shares with the
// caller, so what it leaves there is checked too.
std::unique_ptr<GameState> Hand(const std::string& cards) {
    DealSpec spec;
    spec.Hands[0] = cards;
    return MakeState(spec);
}

class EngagementEngineTest : public InformationSetTest {
protected:
    // A searched suit costs 8 × 150 = 1200 iterations, against 100 deals in the default
    // configuration.
    std::shared_ptr<ISMCTSEngagementConfig> config = [] {
        auto c = ISMCTSEngagementConfig::Create();
        c->DeterminizationCount = 8;
        c->IterationsPerDeterminization = 150;
        return c;
    }();

    // A bidding position: seat `seat` to bid with `hand`; the other seats share the rest of the deck.
    SamplerScenario Bidding(const std::string& hand, int seat = 0, int firstPlayer = 1) {
        // A hand of ten cards leaves thirty, exactly ten for each other seat. With a longer hand
        // the reads of rest[next++] below would run past the end.
        std::vector<Card> rest;
        for (const Card& card : Deck::CreateNewDeck()) {
            if (!DeckOf(hand).Contains(card)) rest.push_back(card);
        }
        DealSpec spec;
        std::size_t next = 0;
        for (int s = 0; s < 4; ++s) {
            if (s == seat) {
                spec.Hands[static_cast<std::size_t>(s)] = hand;
                continue;
            }
            std::string other;
            for (int i = 0; i < 10; ++i) other += rest[next++].CardName() + " ";
            spec.Hands[static_cast<std::size_t>(s)] = other;
        }
        spec.Contract = std::nullopt;
        spec.Engaged = -1;
        spec.Current = seat;
        spec.TrickStart = seat;
        SamplerScenario position = MakePosition(spec, seat);
        // The default first player 1 is neither seat 0 nor its partner seat 2, so singing power
        // gets no first-seat bonus of 4 and the expected values stay simple.
        position.State->Context->PartFirstPlayer = firstPlayer;
        position.State->Context->GamePhase = 2;
        kelvo_game_logic::GameData::Current().PartFire.reset();
        kelvo_game_logic::GameData::Current().EngagedPlayer.reset();
        return position;
    }
};

// Each measure depends on the cards held, so the expected values can be worked out by hand. Colour
// power fits count × (points + 2 × count), with the ace worth 11 points and the three 10.
TEST_F(EngagementEngineTest, HandMeasures) {
    auto state = Hand("1O 3O 4C 5C 6C 7C 11E 12E 1B 10B");
    const auto oros = ISMCTSEngagementEngine::CalculateColorPower(*state, 0, 'O');
    EXPECT_EQ(oros.Power, 50);  // 2 × (21 + 4)
    EXPECT_EQ(oros.CardCount, 2);
    EXPECT_EQ(oros.Points, 21);
    EXPECT_EQ(ISMCTSEngagementEngine::CalculateColorPower(*state, 0, 'C').Power, 32);  // four small cards: 4 × 8
    EXPECT_EQ(ISMCTSEngagementEngine::CalculateColorPower(*state, 1, 'C').Power, 0);

    struct SingCase {
        const char* hand;
        int firstPlayer;
        double total;
        std::vector<double> perSuit;
    };
    // The 11 and 12 of a suit score 5, or 10 with either the 1 or the 10 beside them, or 21 with
    // both. A lone ace adds 1 and the first-seat bonus 4, but to the total alone: 21 + 1 + 4 = 26
    // while perSuit stays at 21.
    const SingCase sings[] = {
        {"11C 12C 1C 10C 1B 2O 3O 4O 5O 6O", 1, 22, {0, 21, 0, 0}},  // 21 + the lone ace of B
        {"11C 12C 1C 10C 1B 2O 3O 4O 5O 6O", 2, 26, {0, 21, 0, 0}},  // the partner is the deal's first seat
        {"11C 12C 1C 10C 1B 2O 3O 4O 5O 6O", 0, 26, {0, 21, 0, 0}},
        {"11O 12O 10O 11E 12E 1E 2B 3B 4B 5B", 1, 20, {10, 0, 10, 0}},
        {"11O 12O 2C 3C 4C 5C 6C 7C 2B 3B", 3, 5, {5, 0, 0, 0}},
    };
    for (const SingCase& c : sings) {
        auto hand = Hand(c.hand);
        hand->Context->PartFirstPlayer = c.firstPlayer;
        const auto [perSuit, total] = ISMCTSEngagementEngine::CalculateSingPower(*hand, 0);
        EXPECT_EQ(total, c.total) << c.hand << " first " << c.firstPlayer;
        EXPECT_EQ(perSuit, c.perSuit) << c.hand;
    }
    // A state without dealt cards gives an empty per-suit list, not four zeros, so a caller has to
    // check the size before indexing by suit.
    GameState empty(std::make_shared<GameContext>(), true);
    EXPECT_EQ(ISMCTSEngagementEngine::CalculateSingPower(empty, 0).first.size(), 0u);
    EXPECT_EQ(ISMCTSEngagementEngine::CalculateSingPower(empty, 0).second, 0);

    struct SupportCase {
        const char* hand;
        double power;
    };
    // The first two rows differ by a second three beside its ace, worth 5 more. One counting ace
    // is worth nothing by itself, which is why the third row expects 0.
    const SupportCase supports[] = {
        {"1O 3O 7O 1B 2B 4C 5C 6E 7E 2E", 15},  // aces of O and B, the 3 of O beside its ace
        {"1O 3O 7O 1B 3B 4C 5C 6E 7E 2E", 20},
        {"1O 3O 7O 4O 5O 1B 2B 4C 6E 7E", 0},   // five cards of O: only the ace of B counts
        {"1O 2O 1C 1E 3E 3B 4C 6E 7E 2B", 15},  // the 3 of B has no ace beside it
    };
    for (const SupportCase& c : supports) {
        EXPECT_EQ(ISMCTSEngagementEngine::CalculateSupportPower(*Hand(c.hand), 0), c.power)
            << c.hand;
    }
    EXPECT_TRUE(ISMCTSEngagementEngine::PlayerHasAce(*state, 0));
    EXPECT_FALSE(ISMCTSEngagementEngine::PlayerHasAce(*state, 1));
    EXPECT_FALSE(ISMCTSEngagementEngine::PlayerHasAce(*state, 4));
}

// Hand-made probabilities and move lists replace the search here, so the results are exact. Bids
// are matched without regard to case, but the text handed back is the offered one, unchanged.
TEST_F(EngagementEngineTest, BidRules) {
    TrumpEngagementResult result;
    for (int level = 70; level <= 230; level += 10) result.SetProbability(level, level <= 100 ? 0.72 : 0.65);
    // 90 gets the best odds, yet the rules take the highest level that still reaches the
    // threshold: 100 at 0.72 passes 0.7, 110 at 0.65 does not.
    result.SetProbability(90, 0.9);
    const std::vector<std::string> from90{"Pass", "Buy 90", "Buy 100", "Buy 110", "Buy 120"};
    EXPECT_EQ(result.GetMaxBidAtConfidence(0.7), 100);
    EXPECT_EQ(ISMCTSEngagementEngine::FindHighestAvailableBid(from90, result, 0.7), "Buy 100");
    EXPECT_EQ(ISMCTSEngagementEngine::FindHighestAvailableBid({"Pass", " buy 90 "}, result, 0.7), " buy 90 ");
    EXPECT_EQ(ISMCTSEngagementEngine::FindHighestAvailableBid({"Pass", "Buy 70"}, result, 0.7), std::nullopt);  // never 70
    EXPECT_EQ(ISMCTSEngagementEngine::FindHighestAvailableBid(from90, result, 0.95), std::nullopt);

    EXPECT_TRUE(ISMCTSEngagementEngine::CanOnlyBid80({"Pass", "70", "Buy 80"}));
    EXPECT_TRUE(ISMCTSEngagementEngine::CanOnlyBid80({"Pass", "buy 80", "Buy x"}));
    EXPECT_FALSE(ISMCTSEngagementEngine::CanOnlyBid80({"Pass", "Buy 80", "Buy 90"}));
    EXPECT_FALSE(ISMCTSEngagementEngine::CanOnlyBid80({"Pass", "Buy 90"}));
    EXPECT_EQ(ISMCTSEngagementEngine::Find70Move({"Pass", "BUY 70", "70"}), "BUY 70");
    EXPECT_EQ(ISMCTSEngagementEngine::Find70Move({"Pass", "Buy 80"}), std::nullopt);

    EXPECT_EQ(ISMCTSEngagementEngine::GetPassOrAsFallback({"Pass", "As", "Buy 80"}, true), "As");
    EXPECT_EQ(ISMCTSEngagementEngine::GetPassOrAsFallback({"Pass", "As", "Buy 80"}, false), "Pass");
    // With neither Pass nor As on offer the first offered move is taken, so the answer is still
    // one of the offered moves.
    EXPECT_EQ(ISMCTSEngagementEngine::GetPassOrAsFallback({"Buy 80", "+10"}, true), "Buy 80");
    EXPECT_EQ(ISMCTSEngagementEngine::GetPassOrAsFallback({}, true), "Pass");

    EXPECT_TRUE(ISMCTSEngagementEngine::IsPartnerHighestBidder(1, 3));
    EXPECT_FALSE(ISMCTSEngagementEngine::IsPartnerHighestBidder(1, 2));
    EXPECT_FALSE(ISMCTSEngagementEngine::IsPartnerHighestBidder(2, -1));

    EXPECT_EQ(ISMCTSEngagementEngine::RoundDownTo10(19.9), 10);
    // Rounding goes towards zero, so -15 becomes -10 and not -20.
    EXPECT_EQ(ISMCTSEngagementEngine::RoundDownTo10(-15), -10);
    // Singing and support power are added, then rounded down: 12 + 15 = 27 gives 20. A partner's
    // bid of 60 earns nothing, even with 40 + 20 in hand.
    EXPECT_EQ(ISMCTSEngagementEngine::CalculatePartnerSupportPoints(90, 12, 15), 20);
    EXPECT_EQ(ISMCTSEngagementEngine::CalculatePartnerSupportPoints(60, 40, 20), 0);
    EXPECT_EQ(ISMCTSEngagementEngine::CalculatePartnerSupportPoints(130, 12, 20), 20);  // half the support power
    EXPECT_EQ(ISMCTSEngagementEngine::CalculatePartnerSupportPoints(150, 12, 20), 10);  // singing power alone

    const std::vector<std::string> pushes{"Pass", "+10", "+20"};
    EXPECT_EQ(ISMCTSEngagementEngine::FindBestPushMove(pushes, 20), "+20");
    EXPECT_EQ(ISMCTSEngagementEngine::FindBestPushMove(pushes, 35), "+20");  // +30 is not offered
    EXPECT_EQ(ISMCTSEngagementEngine::FindBestPushMove({"Pass", "+10"}, 20), "+10");
    EXPECT_EQ(ISMCTSEngagementEngine::FindBestPushMove(pushes, 9), std::nullopt);

    EngagementDecision decision;
    EXPECT_FALSE(decision.IsBid());
    decision.Move = "bUY 90";
    EXPECT_TRUE(decision.IsBid());
}

// C has colour power 3 × (0 + 6) = 18, E and B 2 × (0 + 4) = 8 each, so O alone reaches 50. The
// other three results must still be present and read as zero.
TEST_F(EngagementEngineTest, OnlySuitsOfColourPowerFiftyAreSearched) {
    SamplerScenario position = Bidding("1O 3O 12O 4C 5C 6C 7E 6E 2B 4B");
    ISMCTSEngagementEngine engine(config);
    const auto analysis = engine.RunAnalysis(*position.State, 0, &position.Info);
    EXPECT_EQ(analysis->Results[0].EngagementPower, 93);  // 3 × (25 + 6)
    // Distribution takes one sample per deal, while SingingAwareDistribution takes one per
    // iteration, as the 1200 in the log line below shows.
    EXPECT_EQ(analysis->Results[0].Distribution.SampleCount(), 8);
    EXPECT_GT(analysis->Results[0].SingingAwareDistribution.SampleCount(), 0);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(analysis->Results[i].Distribution.SampleCount(), 0) << i;
        EXPECT_EQ(analysis->Results[i].Distribution.Mean(), 0);
        EXPECT_EQ(analysis->Results[i].GetProbability(70), 0);
    }
    EXPECT_TRUE(log.Contains("[SingingAware] Trump O: 1200 samples"));
    EXPECT_FALSE(log.Contains("[SingingAware] Trump C"));
    // The analysis copies share the caller's context, which keeps the settings of the last analysed suit.
    EXPECT_EQ(position.State->PartFire(), 'O');
    EXPECT_EQ(position.State->EngagedPlayer(), 0);
    // The search leaves the contract at 230, the top level of the probability table, so it must
    // not be read as the level to bid.
    EXPECT_EQ(position.State->PartValue(), 230);
}

// Runs one position in sequence and then on the pool, and demands identical doubles. That holds
// only if the random numbers a suit draws don't depend on which task runs or finishes first.
TEST_F(EngagementEngineTest, SuitsSearchedInParallelGiveTheSequentialAnalysis) {
    const std::string hand = "1O 3O 12O 1C 3C 1E 3E 1B 3B 12C";  // every suit is searched
    std::shared_ptr<kelvo_ai::PlayerEngagementAnalysis> analyses[2];
    std::vector<std::pair<Card, int>> owners[2];
    char trump[2];
    kelvo::platform::ThreadPool pool(3);
    for (int parallel = 0; parallel < 2; ++parallel) {
        // Seeding again in each round, before the position is built, gives both runs the same
        // start.
        kelvo::platform::RandomSeeds::SetFixed(314);
        SamplerScenario position = Bidding(hand);
        auto c = ISMCTSEngagementConfig::Create();
        c->DeterminizationCount = 6;
        c->IterationsPerDeterminization = 120;
        c->EnableParallel = parallel == 1;
        c->MaxDegreeOfParallelism = 4;
        ISMCTSEngagementEngine engine(c);
        // Both engines get the pool, so EnableParallel is the one setting that differs.
        engine.SetTaskRunner(&pool);
        analyses[parallel] = engine.RunAnalysis(*position.State, 0, &position.Info);
        owners[parallel] = position.State->Context->RootCardOwner.Entries();
        trump[parallel] = position.State->PartFire();
        EXPECT_EQ(position.State->PartValue(), 230);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const TrumpEngagementResult& a = analyses[0]->Results[i];
        const TrumpEngagementResult& b = analyses[1]->Results[i];
        // 720 samples in each suit show that none was skipped. E and B, with just ace and three,
        // reach 2 × (21 + 4) = 50 exactly, so the limit is inclusive.
        ASSERT_EQ(a.SingingAwareDistribution.SampleCount(), 6 * 120) << i;
        EXPECT_EQ(b.SingingAwareDistribution.SampleCount(), a.SingingAwareDistribution.SampleCount()) << i;
        EXPECT_EQ(b.Distribution.Mean(), a.Distribution.Mean()) << i;
        EXPECT_EQ(b.P, a.P) << i;
        EXPECT_EQ(b.PlayerP, a.PlayerP) << i;
    }
    // The shared context must end up as if the suits had run in the order O, C, E, B: the same
    // card owners, and the last suit B as trump, whichever task ended last.
    EXPECT_EQ(owners[1], owners[0]);
    EXPECT_EQ(trump[0], 'B');
    EXPECT_EQ(trump[1], 'B');
}

// B has the higher colour power, 4 × (0 + 8) = 32 against 2 × (11 + 4) = 30 for O. The trump is
// still O, since with no suit searched the choice falls back to O and not to the strongest colour.
TEST_F(EngagementEngineTest, AWeakHandSearchesNothing) {
    SamplerScenario position = Bidding("1O 2O 4C 5C 6E 7E 2B 4B 5B 6B");
    ISMCTSEngagementEngine engine(config);
    log.Clear();
    EXPECT_EQ(engine.DecideTrump(*position.State, 0), 'O');
    const EngagementDecision withAce = engine.DecideEngagement(*position.State, 0, {"Pass", "As", "Buy 80"}, -1, 0, &position.Info);
    EXPECT_EQ(withAce.Move, "As");
    EXPECT_EQ(withAce.Strategy, "ISMCTS (no confident bid)");
    EXPECT_EQ(withAce.TrumpSuit, 'O');
    EXPECT_EQ(withAce.Confidence, 0);
    EXPECT_EQ(engine.DecideEngagement(*position.State, 0, {"Pass", "Buy 80"}, -1, 0, &position.Info).Move, "Pass");
    EXPECT_FALSE(log.Contains("[SingingAware] Trump"));  // no suit reached colour power 50
}

// The hand is good enough to bid, but 80 is the sole bid on offer and 70 is available, so it
// signals with 70 first.
TEST_F(EngagementEngineTest, SeventySignalBeforeEighty) {
    // Strong in O (sings 21) with three side aces: singing plus support power 24 + 15.
    SamplerScenario position = Bidding("1O 3O 12O 11O 10O 7O 1C 3C 1E 1B");
    config->Verbose = true;
    ISMCTSEngagementEngine engine(config);
    log.Clear();
    const EngagementDecision decision =
        engine.DecideEngagement(*position.State, 0, {"Pass", "70", "Buy 80"}, -1, 0, &position.Info);
    EXPECT_EQ(decision.Move, "70");
    EXPECT_EQ(decision.Strategy, "70 Signal Before 80");
    EXPECT_EQ(decision.TrumpSuit, 'O');
    EXPECT_GE(decision.Confidence, 0.7);
    EXPECT_GT(decision.ExpectedTeamScore, 80);
    // The full set 1, 10, 11, 12 of O gives 21, and the aces of C, E and B, which have no 11 and
    // 12 beside them, add 1 each.
    EXPECT_EQ(decision.Analysis->SingPower, 24);
    EXPECT_EQ(decision.Analysis->SupportPower, 15);
    EXPECT_TRUE(log.Contains("[Pre-ISMCTS LOG 1] Information Set\n═══ Raw Probabilities ═══"));
    EXPECT_TRUE(log.Contains("[Pre-ISMCTS LOG 2]\n=== IS-MCTS Entry: Engagement ==="));
    EXPECT_TRUE(log.Contains("[Pre-ISMCTS LOG 3]\n=== IS-MCTS Entry: Engagement (with Perspective) ==="));
    const auto messages = log.Messages();
    ASSERT_FALSE(messages.empty());
    const std::string& table = messages.back();
    EXPECT_EQ(table.rfind("═══ Player 0 Engagement Probabilities ═══", 0), 0u);
    EXPECT_EQ(table.substr(table.size() - std::string("[Engagement] P1 -> 70").size()), "[Engagement] P1 -> 70");

    // With more than 80 on offer the bid itself stands.
    config->Verbose = false;
    const EngagementDecision bid =
        engine.DecideEngagement(*position.State, 0, {"Pass", "70", "Buy 80", "Buy 90"}, -1, 0, &position.Info);
    EXPECT_TRUE(bid.IsBid());
    EXPECT_EQ(bid.Strategy, "ISMCTS");
}

TEST_F(EngagementEngineTest, ThresholdLoweredForSingingPower) {
    SamplerScenario position = Bidding("1O 10O 11O 12O 1C 10C 11C 12C 2E 2B");
    config->SingPowerThresholdModifier = true;
    ISMCTSEngagementEngine engine(config);
    std::vector<std::string> offered{"Pass"};
    for (int level = 80; level <= 210; level += 10) offered.push_back("Buy " + std::to_string(level));
    const EngagementDecision decision = engine.DecideEngagement(*position.State, 0, offered, -1, 0, &position.Info);
    // O and C each hold the full set of 1, 10, 11 and 12, worth 21 apiece; E and B have no ace to
    // add.
    EXPECT_EQ(decision.Analysis->SingPower, 42);
    EXPECT_TRUE(decision.IsBid());
    EXPECT_EQ(decision.Strategy, "ISMCTS (threshold 50 % due to SingPower=42)");  // max(0.7 - 0.21, 0.5)
}

TEST_F(EngagementEngineTest, PartnerSupportAndTheSeventySignal) {
    // No suit reaches colour power 50; singing power 12 (two pairs, two lone aces), support power 10.
    const std::string hand = "11C 12C 11E 12E 1O 1B 2B 4O 5C 6E";
    SamplerScenario position = Bidding(hand, 2);
    config->Verbose = true;
    ISMCTSEngagementEngine engine(config);
    log.Clear();
    const std::vector<std::string> offered{"Pass", "As", "70", "+10", "+20"};
    const EngagementDecision push = engine.DecideEngagement(*position.State, 2, offered, 0, 90, &position.Info);
    // Seat 0 is the partner of seat 2 and holds the bid of 90, so the push is 12 + 10 = 22 rounded
    // down to 20. It goes ahead of the 70 signal, which the same power would also allow.
    EXPECT_EQ(push.Move, "+20");
    EXPECT_EQ(push.Strategy, "Partner Support (bid 90, adding +20)");
    EXPECT_TRUE(log.Messages().back().ends_with("[Engagement] P2 -> +20"));

    // The standing buyer is an opponent: singing plus support power 22 signals with 70 instead.
    const EngagementDecision signal = engine.DecideEngagement(*position.State, 2, offered, 1, 90, &position.Info);
    EXPECT_EQ(signal.Move, "70");
    EXPECT_EQ(signal.Strategy, "70 Signal (TotalPower >= 20)");
    // Nothing to signal with: the seat exits the bidding with its ace.
    const EngagementDecision exits = engine.DecideEngagement(*position.State, 2, {"Pass", "As"}, 1, 90, &position.Info);
    EXPECT_EQ(exits.Move, "As");
    EXPECT_TRUE(log.Messages().back().ends_with("[Engagement] P2 -> As (exits bidding)"));
}

// O, with ace and three, reaches colour power 50 and is searched along with B. The answer
// therefore comes from comparing two sampled means, not from B being the only candidate.
TEST_F(EngagementEngineTest, TheTrumpIsTheSuitWithTheBestMean) {
    // Long strong B against a short O.
    SamplerScenario position = Bidding("1B 3B 12B 11B 10B 7B 6B 1O 3O 2C");
    ISMCTSEngagementEngine engine(nullptr);
    // Config() lets the engine's own settings be changed in place. The lower counts keep this
    // search short and must not reach the defaults, which the last check reads from a new engine.
    engine.Config().DeterminizationCount = 6;
    engine.Config().IterationsPerDeterminization = 150;
    EXPECT_EQ(engine.DecideTrump(*position.State, 0), 'B');
    // Engines built without a configuration each own a copy of the defaults.
    EXPECT_EQ(ISMCTSEngagementEngine(nullptr).Config().DeterminizationCount, 100);
}

}  // namespace
}  // namespace kelvo_bot_tests
