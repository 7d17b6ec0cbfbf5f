// The hand sampler's sequential path: seat-by-seat deals, refusing repeats, the exhaustion detector and its
// estimates, and the readable log of a set of deals.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bot/search/hand_determinizer.h"
#include "bot/search/sampler_positions.h"

namespace kelvo_bot_tests {
namespace {

using MCTS2_Standalone::Core::ISMCTS::DeterminizationGenerationResult;
using MCTS2_Standalone::Core::ISMCTS::DeterminizationShortfallReason;
using MCTS2_Standalone::Core::ISMCTS::HandDeterminizer;
using MCTS2_Standalone::Core::ISMCTS::SamplingStrategy;
using MCTS2_Standalone::InformationSet::PossibleCardsBySeat;
using Detector = HandDeterminizer::SpaceExhaustionDetector;

// Switching batch mode off changes the caller's sampler and stays in force for later calls on it.
// The multiplier scales the attempt limit with the count.
DeterminizationGenerationResult Sequential(HandDeterminizer& sampler, const SamplerScenario& scenario, int count,
                                           std::optional<int> multiplier = std::nullopt) {
    sampler.UseBatchMode = false;
    return UniformDeals(sampler, scenario, count, multiplier);
}

// The seat counts from 0, unlike the player ids from 1 that key the possible-card sets.
bool Holds(const GameState& deal, int seat, const std::string& card) {
    return deal.PlayerDecks[static_cast<std::size_t>(seat)]->Contains(Card::FromString(card));
}

class SequentialSamplerTest : public InformationSetTest {};

TEST_F(SequentialSamplerTest, WithDuplicatesAllowedEveryDrawIsKept) {
    SamplerScenario scenario = MakeEndgame();
    HandDeterminizer sampler(17);
    // Seat 0 can hold 10 pairs out of its five possible cards, and the four cards left split in 6
    // ways between seats 2 and 3. That is at most 60 distinct deals, so 35 draws without a repeat
    // would be a freak result.
    const auto result = Sequential(sampler, scenario, 35);
    EXPECT_EQ(result.ActualCount, 35);
    EXPECT_EQ(result.Attempts, 35);
    EXPECT_EQ(result.ShortfallReason, DeterminizationShortfallReason::None);
    EXPECT_EQ(result.ExhaustionConfidence, 0.0);
    std::set<std::string> distinct;
    // The distinct deals are counted again by hash, independently of the sampler's own
    // bookkeeping. The hash must be taken from seat 1's view, the perspective the deals were drawn
    // for.
    for (const auto& deal : result.Determinizations) distinct.insert(sampler.ComputeDeterminizationHash(*deal, 1));
    EXPECT_GT(result.DuplicatesEncountered, 0);
    EXPECT_EQ(result.UniqueCount(), static_cast<int>(distinct.size()));
}

TEST_F(SequentialSamplerTest, RefusingRepeatsStopsWhenTheEndGameRunsOutOfDeals) {
    SamplerScenario scenario = MakeEndgame();
    HandDeterminizer sampler(23);
    sampler.AllowDuplicates = false;
    sampler.EnableVerboseLogging = true;
    // The count is read before the run so that the later comparison measures what this run alone
    // gave back to the pool.
    const int poolBefore = GameState::StatePoolCount();
    // The target of 100 cannot be met, since the position has no more than 60 distinct deals. The
    // run has to end through the exhaustion detector.
    const auto result = Sequential(sampler, scenario, 100);
    EXPECT_EQ(result.ShortfallReason, DeterminizationShortfallReason::SpaceExhausted);
    EXPECT_LT(result.ActualCount, 100);
    EXPECT_LT(result.Attempts, 2500);
    // Each attempt ends either as a kept deal or as a counted repeat, so the two numbers must add
    // up to the attempts.
    EXPECT_EQ(result.Attempts, result.ActualCount + result.DuplicatesEncountered);
    std::set<std::string> distinct;
    for (const auto& deal : result.Determinizations) distinct.insert(sampler.ComputeDeterminizationHash(*deal, 1));
    EXPECT_EQ(static_cast<int>(distinct.size()), result.ActualCount);  // each kept deal once
    // The confidence grows with the share of repeats, so a run that stopped for exhaustion cannot
    // report zero.
    EXPECT_GT(result.ExhaustionConfidence, 0.0);
    EXPECT_GT(GameState::StatePoolCount(), poolBefore);  // refused deals went straight back to the pool
    EXPECT_TRUE(log.Contains("[Determinizer] Attempt 1: hash = P0:"));
    EXPECT_TRUE(log.Contains("[Determinizer] Early exit: space exhausted after " + std::to_string(result.Attempts) +
                             " attempts, found " + std::to_string(result.ActualCount) + "/100 unique"));
}

TEST_F(SequentialSamplerTest, TheAttemptLimitEndsARunShortOfItsTarget) {
    // A fresh deal has far more distinct deals than draws, so nothing repeats and only the limit stops the run.
    const PlayedPosition position = MakePlayedPosition(3, 0);
    HandDeterminizer sampler(31);
    sampler.AllowDuplicates = false;
    // The count lies above the floor of 500, so the product 1 x 600 sets the limit here. With a
    // count below 500 the floor would decide instead.
    const auto result = Sequential(sampler, position, 600, 1);  // max(1 x 600, 500) attempts
    // The attempt that reaches the limit is counted but adds neither a deal nor a duplicate. That
    // is why 599 deals and 0 duplicates go with 600 attempts.
    EXPECT_EQ(result.ActualCount, 599);
    EXPECT_EQ(result.Attempts, 600);
    EXPECT_EQ(result.DuplicatesEncountered, 0);
    EXPECT_EQ(result.ShortfallReason, DeterminizationShortfallReason::MaxAttemptsReached);
}

TEST_F(SequentialSamplerTest, ATargetOfZeroDrawsNothingAndSaysSo) {
    SamplerScenario scenario = MakeEndgame();
    HandDeterminizer sampler(1);
    sampler.EnableVerboseLogging = true;
    const auto result = Sequential(sampler, scenario, 0);
    EXPECT_TRUE(result.Determinizations.empty());
    // The loop is never entered for a target of zero. The batch path differs here, as it counts
    // its single pass as one attempt even when empty.
    EXPECT_EQ(result.Attempts, 0);
    EXPECT_EQ(result.EstimatedTotalPossible, 0);
    EXPECT_EQ(result.ShortfallReason, DeterminizationShortfallReason::None);
    // The message says FAILED because there are no deals, while the shortfall reason stays None
    // because nothing was missing from a target of zero.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"[Determinizer] FAILED: 0 unique determinizations after 0 attempts (0 duplicates)"});
}

TEST_F(SequentialSamplerTest, DetectorRules) {
    {
        // The first argument is the target and the second the length of the window of recent
        // attempts.
        Detector detector(50, 50);
        detector.RecordAttempt(true);
        // One new deal followed by 19 repeats is one short of the limit for a run, so the 20th
        // repeat below tips the answer.
        for (int i = 0; i < 19; ++i) detector.RecordAttempt(false);
        EXPECT_FALSE(detector.ShouldStopEarly(1, 20));
        detector.RecordAttempt(false);
        EXPECT_TRUE(detector.ShouldStopEarly(1, 21));   // 20 repeats in a row
        // The same history gives no stop when no deal has been found, because stopping then would
        // leave the caller with nothing.
        EXPECT_FALSE(detector.ShouldStopEarly(0, 21));  // but nothing found yet
    }
    {
        Detector detector(1000, 50);  // a window of 48 repeats in 50, never 20 in a row
        // New deals come at i = 0, 19 and 38, which leaves 47 repeats in 50, or 94%. That is still
        // below the share that stops a run.
        for (int i = 0; i < 50; ++i) detector.RecordAttempt(i % 19 == 0);
        EXPECT_FALSE(detector.ShouldStopEarly(3, 50));
        // The second 50 attempts push the first 50 out of the window. New deals at 10 and 30 leave
        // 48 repeats in it, and the run at the moment of asking is 19 long, so the window rule
        // alone gives the stop. The target of 1000 keeps the capture-recapture rule out.
        for (int i = 0; i < 50; ++i) detector.RecordAttempt(i == 10 || i == 30);
        EXPECT_TRUE(detector.ShouldStopEarly(5, 100));  // 96 % repeats over the window
    }
    {
        Detector detector(50, 50);  // capture-recapture: 10 distinct in 60 draws, 10² / (2 x 50) = 1 < 11
        // New deals at 0, 6, up to 54 make 10 in 60. Runs of repeats are at most 5 long and the
        // last 50 attempts hold 42 repeats, or 84%, so neither of the other rules applies and the
        // estimate has to give the stop.
        for (int i = 0; i < 60; ++i) detector.RecordAttempt(i % 6 == 0);
        EXPECT_TRUE(detector.ShouldStopEarly(10, 60));
        EXPECT_FALSE(detector.ShouldStopEarly(10, 50));  // not past the target yet
    }
    Detector detector(100, 50);
    // These values fit 1.5 times the share of repeats, capped at 1. 50 repeats in 100 give 0.75,
    // and 90 in 100 would give 1.35 and are cut to 1.0.
    EXPECT_DOUBLE_EQ(detector.GetExhaustionConfidence(50, 100), 0.75);
    EXPECT_DOUBLE_EQ(detector.GetExhaustionConfidence(10, 100), 1.0);
    // No attempts at all must give 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(detector.GetExhaustionConfidence(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(detector.GetExhaustionConfidence(35, 35), 0.0);
}

TEST_F(SequentialSamplerTest, EstimateOfTheDealSpace) {
    struct Case {
        int found, duplicates, attempts, target, expected;
    };
    // When the target is reached, the estimate is found x attempts / duplicates: 100 x 105 / 5 =
    // 2100. Without duplicates there is nothing to divide by, and 100 found gives 10000. A run
    // that fell short is not projected that way: 50 found with 10 repeats gives 100, the target,
    // and not 50 x 60 / 10 = 300.
    for (const Case& c : {Case{100, 0, 100, 100, 10000}, Case{100, 5, 105, 100, 2100}, Case{50, 10, 60, 100, 100},
                          Case{0, 0, 0, 100, 0}, Case{40, 0, 40, 100, 100}}) {
        EXPECT_EQ(HandDeterminizer::EstimateTotalDeterminizations(c.found, c.duplicates, c.attempts, c.target), c.expected)
            << c.found << " " << c.duplicates << " " << c.attempts;
    }
}

// The end game of the sampler's self-checks: two cards for each seat, eight distinct cards, 4B with seat 2 or
// 3, and the perspective's 2E and 2B where they are.
TEST_F(SequentialSamplerTest, EndGameDealsAreWhole) {
    SamplerScenario scenario = MakeEndgame();
    // The first case makes 100 separate calls for one deal each, the second a single call for 50
    // deals. Both ways of asking must give whole deals.
    for (const auto& [seed, draws, single] : {std::tuple{42, 100, true}, std::tuple{123, 50, false}}) {
        HandDeterminizer sampler(seed);
        sampler.EnableVerboseLogging = true;
        std::vector<PooledGameState> deals;
        if (single) {
            for (int i = 0; i < draws; ++i) {
                auto one = sampler.GenerateDeterminizations(*scenario.State, scenario.Info, 1, 1, SamplingStrategy::Uniform,
                                                            false, nullptr);
                // The deal is moved out of the one-element result so that it outlives the vector,
                // which is destroyed at the end of this pass.
                deals.push_back(std::move(one.front()));
            }
        } else {
            deals = sampler.GenerateDeterminizations(*scenario.State, scenario.Info, 1, draws, SamplingStrategy::Uniform,
                                                     false, nullptr);
        }
        ASSERT_EQ(static_cast<int>(deals.size()), draws);
        for (const auto& deal : deals) {
            EXPECT_TRUE(HandDeterminizer::ValidateDeterminization(*deal));
            // Names are gathered over all four hands. Eight distinct names together with two cards
            // per seat mean that no card was dealt twice and none was lost.
            std::set<std::string> names;
            for (int seat = 0; seat < 4; ++seat) {
                EXPECT_EQ(deal->PlayerDecks[static_cast<std::size_t>(seat)]->Count(), 2);
                for (const Card& card : *deal->PlayerDecks[static_cast<std::size_t>(seat)]) names.insert(card.CardName());
            }
            EXPECT_EQ(names.size(), 8u);
            EXPECT_TRUE(Holds(*deal, 2, "4B") || Holds(*deal, 3, "4B"));
            EXPECT_TRUE(Holds(*deal, 1, "2E") && Holds(*deal, 1, "2B"));
        }
    }
    EXPECT_FALSE(log.Contains("[FALLBACK]"));  // a consistent deal always existed, so none was needed
}

TEST_F(SequentialSamplerTest, ACertainCardIsAlwaysInItsSeatsHand) {
    SamplerScenario scenario = MakeEndgame();
    scenario.Info.SetPossibleCardsForPlayer(1, 4, GDeck("3C 4C 11C 12C 3E"));  // 4B: seat 2 only
    // The probabilities come from the possible-card sets and have to be recomputed after a set is
    // changed by hand. The four twos are the hand sizes.
    scenario.Info.RecalculateProbabilities(1, {2, 2, 2, 2});
    HandDeterminizer sampler(6);
    for (const auto& deal : sampler.GenerateDeterminizations(*scenario.State, scenario.Info, 1, 30,
                                                             SamplingStrategy::Uniform, false, nullptr)) {
        EXPECT_TRUE(Holds(*deal, 2, "4B"));
    }
}

TEST_F(SequentialSamplerTest, ASeatMissingFromTheMapIsFilledOnlyByTheShortageFill) {
    SamplerScenario scenario = MakeEndgame();
    PossibleCardsBySeat withoutSeat4 = scenario.Info.GetPossibleCardsForPerspective(1);
    // The map is keyed by player id, so erasing 4 takes away seat 3. Its two cards must still be
    // dealt from somewhere.
    withoutSeat4.erase(4);
    scenario.Info.SetPossibleCardsForPerspective(1, withoutSeat4);
    HandDeterminizer sampler(9);
    sampler.EnableVerboseLogging = true;
    const auto result = Sequential(sampler, scenario, 3);
    ASSERT_EQ(result.ActualCount, 3);
    for (const auto& deal : result.Determinizations) {
        // The sequential path tops the hand up to its full size. The batch path leaves the same
        // seat empty, so the two must not be expected to agree on such input.
        EXPECT_EQ(deal->PlayerDecks[3]->Count(), 2);
        EXPECT_TRUE(HandDeterminizer::ValidateDeterminization(*deal));
    }
    const std::string text = log.Messages().at(0);
    EXPECT_NE(text.find("[Determinizer] WARNING: No possible cards for playerId=4!"), std::string::npos);
    // The log names the seat from 0 as P3, while the warning above uses playerId=4 for the same
    // player. Seat 0 has a full set of possible cards and must not need the fill.
    EXPECT_NE(text.find("to P3 to fill shortage"), std::string::npos);
    EXPECT_EQ(text.find("to P0 to fill shortage"), std::string::npos);
}

TEST_F(SequentialSamplerTest, TheDealsAreLoggedReadably) {
    SamplerScenario scenario = MakeEndgame();
    // The first argument is a player id: 1 becomes P0, 3 becomes P2, and 2 is the perspective P1,
    // whose entry is left out of the header.
    scenario.Info.UpdateAfterFirstPass(1, 0);
    scenario.Info.UpdateAfterBid(3, 0);
    scenario.Info.UpdateAfterBid(2, 0);  // the perspective's own: not listed
    HandDeterminizer sampler(5);
    sampler.EnableVerboseLogging = true;
    const auto deals = sampler.GenerateDeterminizations(*scenario.State, scenario.Info, 1, 2, SamplingStrategy::Uniform,
                                                        false, nullptr);
    // Header and deals go out as one message with line breaks inside, so a set of deals cannot be
    // split up by other log output.
    ASSERT_EQ(log.Messages().size(), 1u);
    const std::string text = log.Messages()[0];
    EXPECT_TRUE(text.starts_with("[Determinizations] 2 for P1 | Constraints: P0:DoesNotHaveAce, P2:IsBidder\n1/ P0:["))
        << text;
    EXPECT_NE(text.find("\n2/ P0:["), std::string::npos);
    EXPECT_TRUE(text.ends_with("] \n"));
    // Within a suit the stronger card comes first.
    const std::string& first = text.substr(text.find("1/ "), text.find('\n', text.find("1/ ")) - text.find("1/ "));
    // What a hand holds depends on the draw, so the order is checked just when both cards landed
    // together. 4B before 3E shows that Bastos are listed ahead of Espadas.
    if (Holds(*deals[0], 2, "3E") && Holds(*deals[0], 2, "4B")) {
        EXPECT_NE(first.find("P2:[4B 3E]"), std::string::npos);
    }
    if (Holds(*deals[0], 0, "3C") && Holds(*deals[0], 0, "12C")) {
        EXPECT_NE(first.find("P0:[3C 12C]"), std::string::npos);
    }
    // The perspective's own hand is the same in each deal and is left out of the lines.
    EXPECT_EQ(first.find("P1:"), std::string::npos);
}

}  // namespace
}  // namespace kelvo_bot_tests
