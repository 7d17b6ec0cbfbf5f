// The hand sampler's routines without a caller: the swap clean-up and the per-seat drawing routines.
#include <gtest/gtest.h>

#include <set>

#include "bot/search/hand_determinizer.h"
#include "bot/search/sampler_positions.h"

namespace MCTS2_Standalone::Core::ISMCTS {

// The tests' way in to the private routines.
struct HandDeterminizerInternals {
    using D = HandDeterminizer;
    // Returning auto& keeps the routine's result a reference, so the test can compare its address
    // with that of the vector passed in. A plain auto would copy the vector of deals instead.
    static auto& SwapCleanup(D& d, std::vector<D::PooledGameState>& deals, const std::vector<kelvo_game_logic::Card>& all,
                             const D::PossibleSets& sets, const D::TargetAllocations& targets, int perspective,
                             std::string* log) {
        return d.PerformSwapCleanup(deals, all, sets, targets, perspective, log);
    }
    // The answer is a player id, which is the seat plus one, or -1 if the card is in none of the
    // hands looked at. Seat 2 therefore shows up as 3 in the checks below.
    static int Owner(const D::GameState& state, const D::CardKey& card, int perspective) {
        return D::FindCardOwner(state, card, perspective);
    }
    // The routine changes target, remaining and assigned in place, so one call's draws limit the
    // next call that gets the same objects. The excluded set holds card values, not whole cards.
    static void ByProbability(D& d, const InformationSet::CardProbabilityMap& probs, mcts_kelvo_core::Deck& target, int count,
                              kelvo_game_logic::Deck& remaining, std::set<D::CardKey>& assigned, const std::set<int>* excluded) {
        d.SampleCardsByProbability(probs, target, count, remaining, assigned, excluded);
    }
    static void UniformTracked(D& d, const kelvo_game_logic::Deck& possible, mcts_kelvo_core::Deck& target, int count,
                               kelvo_game_logic::Deck& remaining, std::set<D::CardKey>& assigned, const std::set<int>* excluded) {
        d.SampleCardsUniformWithTracking(possible, target, count, remaining, assigned, excluded);
    }
    static void Uniform(D& d, const kelvo_game_logic::Deck& possible, mcts_kelvo_core::Deck& target, int count,
                        kelvo_game_logic::Deck& remaining) {
        d.SampleCardsUniform(possible, target, count, remaining);
    }
    static void Probabilistic(D& d, const kelvo_game_logic::Deck& possible, mcts_kelvo_core::Deck& target, int count,
                              kelvo_game_logic::Deck& remaining) {
        d.SampleCardsProbabilistic(possible, target, count, remaining);
    }
};

}  // namespace MCTS2_Standalone::Core::ISMCTS

namespace kelvo_bot_tests {
namespace {

using MCTS2_Standalone::Core::ISMCTS::HandDeterminizer;
using Internals = MCTS2_Standalone::Core::ISMCTS::HandDeterminizerInternals;

class SamplerExtrasTest : public InformationSetTest {};

// The deal gets a deck of its own before the clearing and refilling. If the deck were still shared
// with the state the deal was cloned from, the new cards would appear there too.
void SetHand(GameState& deal, int seat, const std::string& cards) {
    deal.EnsurePlayerDeckNotShared(seat);
    deal.PlayerDecks[static_cast<std::size_t>(seat)]->Clear();
    deal.PlayerDecks[static_cast<std::size_t>(seat)]->AddCards(Cards(cards));
}

TEST_F(SamplerExtrasTest, SwapCleanupMovesOneCardFromTheOverServedSeat) {
    // Ten end-game deals from seat 1's view, every one giving 3C to seat 0 although seats 0 and 2 should
    // share it evenly.
    SamplerScenario endgame = MakeEndgame();
    std::vector<HandDeterminizer::PooledGameState> deals;
    for (int i = 0; i < 10; ++i) {
        deals.push_back(endgame.State->Clone());
        SetHand(*deals.back(), 0, "3C 11C");
        SetHand(*deals.back(), 2, "4C 3E");
        SetHand(*deals.back(), 3, "12C 4B");
    }
    // The keys are player ids, so 1 is seat 0 and 3 is seat 2. Seat 0 may take 4C but not 3E,
    // which leaves 4C as the one card seat 2 can give back for 3C. That makes the partner in the
    // expected log certain.
    const HandDeterminizer::PossibleSets sets{{1, {{3, 'C'}, {11, 'C'}, {4, 'C'}}}, {3, {{3, 'C'}, {4, 'C'}, {3, 'E'}}}};
    // Targets are numbers of deals out of the ten. Seat 0 holds 3C in 10 deals against a target of
    // 5, so it is over by 5/10 = 50%, and seat 2 with none is under by the same amount.
    const HandDeterminizer::TargetAllocations targets{{{3, 'C'}, {{1, 5.0}, {3, 5.0}}}, {{4, 'C'}, {{1, 0.0}, {3, 10.0}}}};
    HandDeterminizer sampler(1);
    std::string log;
    // 3C comes before 4C, so 4C is judged after the swap. By then seat 0 has it in 1 deal of 10
    // and seat 2 in 9, against targets of 0 and 10.
    auto& same = Internals::SwapCleanup(sampler, deals, {GC("3C"), GC("4C")}, sets, targets, 1, &log);
    EXPECT_EQ(&same, &deals);
    // 4C ends 10 points off its target at both seats, inside the 15-point band: no swap.
    EXPECT_EQ(log,
              "[SWAP] Card 3C: P0 over by 50.0%, P2 under by 50.0%\n"
              "[SWAP] Det 0: Swapped 3C (P0->P2) with 4C (P2->P0)\n");
    EXPECT_EQ(Internals::Owner(*deals[0], {3, 'C'}, 1), 3);
    EXPECT_EQ(Internals::Owner(*deals[0], {4, 'C'}, 1), 1);
    EXPECT_EQ(Internals::Owner(*deals[1], {3, 'C'}, 1), 1);  // one swap per card
    EXPECT_EQ(Internals::Owner(*deals[0], {2, 'E'}, 1), -1);  // the perspective's own cards are not looked at
    EXPECT_EQ(endgame.State->PlayerDecks[0]->Count(), 2);

    // With no deals to balance, the call hands back an empty vector and logs nothing, although the
    // targets still ask for 3C in five deals.
    std::vector<HandDeterminizer::PooledGameState> none;
    log.clear();
    EXPECT_TRUE(Internals::SwapCleanup(sampler, none, {GC("3C")}, sets, targets, 1, &log).empty());
    EXPECT_EQ(log, "");
}

TEST_F(SamplerExtrasTest, DrawingRoutinesTakeOnlyEligibleCards) {
    HandDeterminizer sampler(5);
    MCTS2_Standalone::InformationSet::CardProbabilityMap probs;
    probs.Set(GC("1O"), 0.5f);
    probs.Set(GC("3O"), 0.0005f);  // too unlikely
    probs.Set(GC("12O"), 0.3f);    // excluded value
    probs.Set(GC("11O"), 0.4f);    // already assigned
    probs.Set(GC("10O"), 0.4f);    // not remaining
    probs.Set(GC("7O"), 0.2f);
    // 2C is still to be dealt but has no probability entry, so the draw must leave it alone. 10O
    // is the opposite case, with a probability but no place in this deck.
    GameDeck remaining = GDeck("1O 3O 12O 11O 7O 2C");
    std::set<HandDeterminizer::CardKey> assigned{{11, 'O'}};
    const std::set<int> excluded{12};
    Deck target;
    // Five cards are asked for and two qualify. The routine takes those two and returns short,
    // which also makes the result the same for any seed.
    Internals::ByProbability(sampler, probs, target, 5, remaining, assigned, &excluded);
    EXPECT_EQ(target.Count(), 2);  // only 1O and 7O qualify
    EXPECT_TRUE(target.Contains(Card::FromString("1O")));
    EXPECT_TRUE(target.Contains(Card::FromString("7O")));
    // A drawn card leaves the remaining deck and joins the assigned set, which grows from one
    // entry to three. Cards that were passed over stay available for another seat.
    EXPECT_EQ(remaining, GDeck("3O 12O 11O 2C"));
    EXPECT_EQ(assigned.size(), 3u);

    remaining = GDeck("1C 2C 3C 4C 5C 1B");
    assigned = {{2, 'C'}};
    Deck tracked;
    // The choice is among 1C, 3C, 4C and 5C: 2C is already assigned, 6C is not remaining, and 1B
    // is remaining but not possible for this seat. Which two come out depends on the seed, so the
    // checks name just the cards that must not appear.
    Internals::UniformTracked(sampler, GDeck("1C 2C 3C 4C 5C 6C"), tracked, 2, remaining, assigned, &excluded);
    EXPECT_EQ(tracked.Count(), 2);
    for (const Card& card : tracked) {
        EXPECT_NE(card.CardName(), "2C");
        EXPECT_NE(card.CardName(), "6C");
    }
    EXPECT_EQ(remaining.Count(), 4u);
    EXPECT_EQ(assigned.size(), 3u);

    // These two routines take neither an assigned set nor excluded values. Asking for five when
    // three cards are both possible and remaining forces all three out, so both give the same hand
    // whatever their weighting.
    for (int probabilistic = 0; probabilistic < 2; ++probabilistic) {
        remaining = GDeck("1E 2E 3E 1B");
        Deck drawn;
        if (probabilistic == 1) {
            Internals::Probabilistic(sampler, GDeck("1E 2E 3E 4E"), drawn, 5, remaining);
        } else {
            Internals::Uniform(sampler, GDeck("1E 2E 3E 4E"), drawn, 5, remaining);
        }
        EXPECT_EQ(drawn.Count(), 3);  // 4E is no longer remaining
        EXPECT_EQ(remaining, GDeck("1B"));
    }
}

}  // namespace
}  // namespace kelvo_bot_tests
