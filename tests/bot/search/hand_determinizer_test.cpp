// The hand sampler's batch path, the deal hash and the validation.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "bot/search/hand_determinizer.h"
#include "bot/search/sampler_positions.h"

namespace kelvo_bot_tests {
namespace {

using MCTS2_Standalone::Core::ISMCTS::DeterminizationGenerationResult;
using MCTS2_Standalone::Core::ISMCTS::DeterminizationShortfallReason;
using MCTS2_Standalone::Core::ISMCTS::HandDeterminizer;
using MCTS2_Standalone::InformationSet::PossibleCardsBySeat;

DeterminizationGenerationResult Batch(HandDeterminizer& sampler, const SamplerScenario& scenario, int count) {
    return UniformDeals(sampler, scenario, count);  // the sampler's default path
}

// The hashes keep the order of the deals, so comparing two of these vectors compares two batches
// draw by draw and not just as sets.
std::vector<std::string> Hashes(const HandDeterminizer& sampler, const DeterminizationGenerationResult& result,
                                int perspective) {
    std::vector<std::string> hashes;
    for (const auto& deal : result.Determinizations) hashes.push_back(sampler.ComputeDeterminizationHash(*deal, perspective));
    return hashes;
}

// Names are sorted as text, so 11C comes before 3C and the expected strings in the tests must be
// written that way. Sorting makes the result independent of the order in which cards were dealt.
std::string Hand(const GameState& deal, int seat) {
    std::vector<std::string> names;
    for (const Card& card : *deal.PlayerDecks[static_cast<std::size_t>(seat)]) names.push_back(card.CardName());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

class HandDeterminizerTest : public InformationSetTest {};

TEST_F(HandDeterminizerTest, TheHashListsTheOtherSeatsCardsSuitFirstInOrder) {
    DealSpec spec;
    spec.Hands = {"3C 4B", "2E 2B", "3E 11C", "12C 4C"};
    const auto deal = MakeState(spec);
    HandDeterminizer sampler(1);
    // Seat 1 is left out as the perspective. Within a seat the cards go by suit letter and then by
    // number, not as text: C4 stands before C12 although the text order would be the reverse.
    EXPECT_EQ(sampler.ComputeDeterminizationHash(*deal, 1), "P0:B4,C3|P2:C11,E3|P3:C4,C12");
    // The same hands in another order must hash alike, otherwise a repeated deal would count as
    // new. Seat 1 now holds 7O, which has no effect from its own view.
    spec.Hands = {"4B 3C", "7O", "11C 3E", "4C 12C"};
    EXPECT_EQ(sampler.ComputeDeterminizationHash(*MakeState(spec), 1), "P0:B4,C3|P2:C11,E3|P3:C4,C12");
    // From seat 3's view the 7O of seat 1 counts and seat 3's own cards drop out, so hashes can be
    // compared only when taken from the same perspective.
    EXPECT_EQ(sampler.ComputeDeterminizationHash(*MakeState(spec), 3), "P0:B4,C3|P1:O7|P2:C11,E3");
}

TEST_F(HandDeterminizerTest, ValidationFindsACardInTwoHands) {
    DealSpec spec;
    spec.Hands = {"3C 4B", "2E 2B", "3E 11C", "12C 4C"};
    EXPECT_TRUE(HandDeterminizer::ValidateDeterminization(*MakeState(spec)));
    spec.Hands = {"3C 4B", "2E 3C", "3E 11C", "12C 4C"};  // the perspective's own hand counts too
    EXPECT_FALSE(HandDeterminizer::ValidateDeterminization(*MakeState(spec)));
}

TEST_F(HandDeterminizerTest, ATargetOfZeroGivesAnEmptyBatch) {
    SamplerScenario scenario = MakeEndgame();
    HandDeterminizer sampler(3);
    const auto result = Batch(sampler, scenario, 0);
    EXPECT_TRUE(result.Determinizations.empty());
    EXPECT_EQ(result.ActualCount, 0);
    // The batch path counts one pass for the whole batch, however many deals it makes, so even an
    // empty batch reports one attempt.
    EXPECT_EQ(result.Attempts, 1);
    EXPECT_EQ(result.ShortfallReason, DeterminizationShortfallReason::None);
    EXPECT_TRUE(result.ReachedTarget());
}

TEST_F(HandDeterminizerTest, BatchDealsKeepHandSizesOwnHandAndTheTrick) {
    SamplerScenario scenario = MakeEndgame();
    scenario.State->PlayedCards->AddCard(Card::FromString("1O"));  // a trick under way stays as it is
    HandDeterminizer sampler(5);
    // Logging is on so that the empty log checked at the end means there was nothing to report,
    // and not that reports were switched off.
    sampler.EnableVerboseLogging = true;
    const auto result = Batch(sampler, scenario, 60);
    ASSERT_EQ(result.ActualCount, 60);
    EXPECT_EQ(result.TargetCount, 60);
    EXPECT_EQ(result.Attempts, 1);
    EXPECT_EQ(result.ExhaustionConfidence, 0.0);
    for (const auto& deal : result.Determinizations) {
        EXPECT_TRUE(HandDeterminizer::ValidateDeterminization(*deal));
        EXPECT_EQ(Hand(*deal, 1), "2B 2E");
        EXPECT_EQ(Names(*deal->PlayedCards), "1O");
        for (int seat : {0, 2, 3}) EXPECT_EQ(deal->PlayerDecks[static_cast<std::size_t>(seat)]->Count(), 2);
        // 4B may only be with seats 2 and 3; seat 0 may hold only the five others.
        EXPECT_EQ(Hand(*deal, 0).find("4B"), std::string::npos);
    }
    // The deals are filled on states of their own, so the scenario can be sampled again from the
    // same starting point.
    EXPECT_EQ(Hand(*scenario.State, 0), "11C 3C");  // the base state is not touched
    EXPECT_TRUE(log.Lines().empty());               // nothing to report
}

TEST_F(HandDeterminizerTest, DistinctDealsAreCountedByHash) {
    SamplerScenario scenario = MakeEndgame();
    HandDeterminizer sampler(11);
    // 80 draws exceed the at most 60 deals this position allows (10 hands for seat 0 times 6
    // splits of the rest), so some must repeat.
    const auto result = Batch(sampler, scenario, 80);
    const std::vector<std::string> hashes = Hashes(sampler, result, scenario.Perspective);
    const int distinct = static_cast<int>(std::set<std::string>(hashes.begin(), hashes.end()).size());
    EXPECT_LT(distinct, 80);  // a small end game repeats itself
    // The batch path gives the number of distinct deals it saw as its estimate. It does not
    // project beyond them as the sequential estimate can.
    EXPECT_EQ(result.EstimatedTotalPossible, distinct);
    EXPECT_EQ(result.UniqueCount(), distinct);
    // The first appearance of a deal counts as unique and each later one as a duplicate, so both
    // numbers add up to the 80 draws.
    EXPECT_EQ(result.DuplicatesEncountered, 80 - distinct);
}

TEST_F(HandDeterminizerTest, TheSameSeedRepeatsTheBatch) {
    const PlayedPosition scenario = MakePlayedPosition(7, 9);
    // Two samplers with equal seeds are needed because a second batch from the same sampler would
    // continue its random sequence and not start it again.
    HandDeterminizer first(99);
    HandDeterminizer second(99);
    HandDeterminizer other(100);
    const auto a = Hashes(first, Batch(first, scenario, 30), scenario.Perspective);
    const auto b = Hashes(second, Batch(second, scenario, 30), scenario.Perspective);
    const auto c = Hashes(other, Batch(other, scenario, 30), scenario.Perspective);
    EXPECT_EQ(a, b);
    // This needs a position with many possible deals. With few cards left, two seeds could agree
    // by chance far more easily.
    EXPECT_NE(a, c);
}

TEST_F(HandDeterminizerTest, ACardOnlyOneSeatMayHoldAlwaysGoesThere) {
    SamplerScenario scenario = MakeEndgame();
    scenario.Info.SetPossibleCardsForPlayer(1, 4, GDeck("3C 4C 11C 12C 3E"));  // 4B: seat 2 only
    scenario.Info.RecalculateAllProbabilities();
    HandDeterminizer sampler(8);
    for (const auto& deal : Batch(sampler, scenario, 40).Determinizations) EXPECT_NE(Hand(*deal, 2).find("4B"), std::string::npos);
}

TEST_F(HandDeterminizerTest, WithNoConsistentDealACardGoesWhereThereIsRoom) {
    // One card each; 3C is all seats 0 and 2 may hold, so one of them must take a card it may not hold.
    DealSpec spec;
    spec.Hands = {"3C", "2E", "4C", "12C"};
    SamplerScenario scenario;
    scenario.State = MakeState(spec);
    scenario.Info.Initialize({GDeck("3C"), GDeck("2E"), GDeck("4C"), GDeck("12C")});
    // The ids 1, 3 and 4 stand for seats 0, 2 and 3. Seat 3 has one slot but is the only seat
    // allowed 4C and 12C, so at least one of them has to go to a seat that may not hold it.
    scenario.Info.SetPossibleCardsForPlayer(1, 1, GDeck("3C"));
    scenario.Info.SetPossibleCardsForPlayer(1, 3, GDeck("3C"));
    scenario.Info.SetPossibleCardsForPlayer(1, 4, GDeck("3C 4C 12C"));
    // The sets were replaced after Initialize, so the probabilities must be computed again before
    // sampling, or they would still describe the old sets.
    scenario.Info.RecalculateAllProbabilities();
    scenario.Perspective = 1;
    HandDeterminizer sampler(4);
    const auto result = Batch(sampler, scenario, 30);
    ASSERT_EQ(result.ActualCount, 30);
    for (const auto& deal : result.Determinizations) {
        // The fallback may break the possible-card sets but not the hand sizes.
        for (int seat : {0, 2, 3}) EXPECT_EQ(deal->PlayerDecks[static_cast<std::size_t>(seat)]->Count(), 1);
        EXPECT_TRUE(HandDeterminizer::ValidateDeterminization(*deal));
        std::set<std::string> all{Hand(*deal, 0), Hand(*deal, 2), Hand(*deal, 3)};
        // The three hands together must be exactly the three unseen cards, so the fallback neither
        // drops a card nor deals one twice.
        EXPECT_EQ(all, (std::set<std::string>{"3C", "4C", "12C"}));
    }
}

TEST_F(HandDeterminizerTest, AFailedValidationIsLoggedAndEveryDealReturned) {
    SamplerScenario scenario = MakeEndgame();
    PossibleCardsBySeat withoutSeat4 = scenario.Info.GetPossibleCardsForPerspective(1);
    withoutSeat4.erase(4);
    scenario.Info.SetPossibleCardsForPerspective(1, withoutSeat4);

    // Both samplers get the same seed and scenario, so the logging switch is the one difference
    // between the silent run and the reported one.
    HandDeterminizer quiet(2);
    const auto silent = Batch(quiet, scenario, 5);
    EXPECT_EQ(silent.ActualCount, 5);
    EXPECT_TRUE(log.Lines().empty());  // logging off: no text is built or written

    HandDeterminizer sampler(2);
    sampler.EnableVerboseLogging = true;
    const auto result = Batch(sampler, scenario, 5);
    ASSERT_EQ(result.ActualCount, 5);
    for (const auto& deal : result.Determinizations) {
        EXPECT_EQ(deal->PlayerDecks[3]->Count(), 0);  // the seat list comes from the possible-card map
        // Six cards are unseen, but seats 0 and 2 have just four slots between them. The two cards
        // left over in each deal cause the warnings about missing slots.
        EXPECT_EQ(deal->PlayerDecks[0]->Count() + deal->PlayerDecks[2]->Count(), 4);
    }
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 1u);  // one message for the whole batch
    const std::string& text = lines[0];
    EXPECT_NE(text.find("[CARD-CENTRIC WARNING] No slots available for "), std::string::npos);
    // Det 0 and Det 4 are the first and last of the five deals, so the check carries on after the
    // first failure.
    EXPECT_NE(text.find("[BATCH ERROR] Det 0, P3: expected 2 cards, got 0\n"), std::string::npos);
    EXPECT_NE(text.find("[BATCH ERROR] Det 4, P3: expected 2 cards, got 0\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("[BATCH ERROR] Validation failed! Returning the determinizations as drawn, without repair."));
    EXPECT_EQ(text.find("cleaned up"), std::string::npos);
}

// With seat 0 engaged and Espadas trump, the biased weights of the Espadas are 2 : 1 : 1 for seats 0, 1 and 2
// (6 : 1 : 1 for the trump ace): over a batch seat 0 gets about half of them.
TEST_F(HandDeterminizerTest, TheBatchFollowsTheTrumpBias) {
    SamplerScenario scenario = MakeTrumpBiasDeal();
    // The map is keyed by player id, so 1 is seat 0 and 2 is seat 1. Weights of 2 : 1 : 1 give 2/4
    // = 0.5 and 1/4 = 0.25, and 6 : 1 : 1 gives 6/8 = 0.75 for the ace.
    const auto biased = scenario.Info.GetBiasedProbabilitiesForPerspective(3);
    EXPECT_NEAR(*biased.at(1).Find(GC("3E")), 0.5f, 1e-6);
    EXPECT_NEAR(*biased.at(2).Find(GC("3E")), 0.25f, 1e-6);
    EXPECT_NEAR(*biased.at(1).Find(GC("1E")), 0.75f, 1e-6);

    HandDeterminizer sampler(2024);
    const auto result = Batch(sampler, scenario, 200);
    ASSERT_EQ(result.ActualCount, 200);
    // Seats 0 to 2 are counted. Seat 3 is the perspective and its hand is not sampled.
    std::array<int, 3> espadas{};
    int distributed = 0;
    for (const auto& deal : result.Determinizations) {
        for (int seat = 0; seat < 3; ++seat) {
            const Deck& hand = *deal->PlayerDecks[static_cast<std::size_t>(seat)];
            EXPECT_EQ(hand.Count(), 8);
            distributed += hand.Count();
            for (const Card& card : hand) {
                // All the Bastos are in the perspective's own hand, so one appearing elsewhere
                // would mean a known card was dealt again.
                EXPECT_NE(card.CardColor(), 'B');
                if (card.CardColor() == 'E') ++espadas[static_cast<std::size_t>(seat)];
            }
        }
    }
    // Three seats with 8 cards each over 200 deals make 3 x 8 x 200 = 4800, and the 8 Espadas of
    // each deal make 1600.
    EXPECT_EQ(distributed, 4800);
    const int total = espadas[0] + espadas[1] + espadas[2];
    EXPECT_EQ(total, 1600);
    // The lower bound of 1 on the divisor prevents a division by zero if seat 1 ever got no
    // Espadas.
    EXPECT_GE(static_cast<double>(espadas[0]) / std::max(espadas[1], 1), 1.5);
    // The quota keeps each pairing close to its target share: 200 x (7 x 0.5 + 0.75) for seat 0.
    EXPECT_NEAR(espadas[0], 850, 5);
    // The other two seats share what is left: 200 x (7 x 0.25 + 0.125) = 375 each. With seat 0's
    // 850 that makes 1600 again.
    EXPECT_NEAR(espadas[1], 375, 5);
    EXPECT_NEAR(espadas[2], 375, 5);
    // The expected split is the plain 2 : 1 : 1, or 800, 400 and 400, and ignores the heavier
    // weight of the ace.
    const double expected[] = {static_cast<double>(total / 2), static_cast<double>(total / 4),
                               static_cast<double>(total / 4)};
    double chiSquare = 0;
    for (int seat = 0; seat < 3; ++seat) {
        const double d = espadas[static_cast<std::size_t>(seat)] - expected[seat];
        chiSquare += d * d / expected[seat];
    }
    // The ace alone already pushes the sum up. At 850, 375 and 375 it is 2500/800 + 2 x 625/400 =
    // 6.25, so there is little room below the bound and a stronger bias could fail here while the
    // ratio check still passed.
    EXPECT_LT(chiSquare, 7.81);
}

}  // namespace
}  // namespace kelvo_bot_tests
