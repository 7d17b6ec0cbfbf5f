// Resampling check on positions reached by seeded legal play: the information set never rules out what a
// seat truly holds, and every sampled deal respects the hard knowledge (a seat that showed out of a suit gets
// none of it, played and own cards are never dealt, hand sizes are exact), while the soft knowledge (the
// bidding constraints) only weights the draws, so some deals contradict it.
#include <gtest/gtest.h>

#include <set>

#include "bot/search/hand_determinizer.h"
#include "bot/search/sampler_positions.h"

namespace kelvo_bot_tests {
namespace {

using MCTS2_Standalone::Core::ISMCTS::HandDeterminizer;
using MCTS2_Standalone::Core::ISMCTS::SamplingStrategy;
using MCTS2_Standalone::InformationSet::CardConstraint;

class DeterminizationConsistencyTest : public InformationSetTest {};

std::set<std::string> NamesOf(const GameDeck& deck) {
    std::set<std::string> names;
    for (const GameCard& card : deck) names.insert(card.CardName());
    return names;
}

TEST_F(DeterminizationConsistencyTest, SampledDealsRespectWhatPlayRevealed) {
    int constraintContradictions = 0;
    for (uint64_t seed = 1; seed <= 150; ++seed) {
        const PlayedPosition position = MakePlayedPosition(seed, static_cast<int>(seed % 37));
        const int me = position.Perspective;
        SCOPED_TRACE("seed " + std::to_string(seed));

        // The inference is sound: nothing a seat truly holds was ruled out, in any perspective.
        for (int p = 0; p < 4; ++p) {
            const auto& possible = position.Info.GetPossibleCardsForPerspective(p);
            EXPECT_EQ(NamesOf(possible.at(p + 1)), NamesOf(position.TrueHands[static_cast<std::size_t>(p)]));
            for (int seat = 0; seat < 4; ++seat) {
                for (const GameCard& card : position.TrueHands[static_cast<std::size_t>(seat)]) {
                    EXPECT_TRUE(HasCard(possible.at(seat + 1), card)) << "p" << p << " seat " << seat << " " << card.CardName();
                }
                for (const auto& [who, played] : position.Info.PlayedCards()) EXPECT_FALSE(HasCard(possible.at(seat + 1), played));
            }
        }

        const auto& possible = position.Info.GetPossibleCardsForPerspective(me);
        std::set<std::string> hidden;
        for (int seat = 0; seat < 4; ++seat) {
            if (seat != me) {
                const auto names = NamesOf(position.TrueHands[static_cast<std::size_t>(seat)]);
                hidden.insert(names.begin(), names.end());
            }
        }
        for (const bool batch : {true, false}) {
            HandDeterminizer sampler(static_cast<int>(seed));
            sampler.UseBatchMode = batch;
            sampler.EnableVerboseLogging = true;
            const auto result = sampler.GenerateUniqueDeterminizations(*position.State, position.Info, me, 40, std::nullopt,
                                                                       SamplingStrategy::Uniform, false, nullptr);
            ASSERT_EQ(result.ActualCount, 40);
            for (const auto& deal : result.Determinizations) {
                EXPECT_EQ(deal->PlayerDecks[static_cast<std::size_t>(me)], position.State->PlayerDecks[static_cast<std::size_t>(me)]);
                EXPECT_EQ(deal->PlayedCards->Count(), position.State->PlayedCards->Count());
                std::set<std::string> dealt;
                for (int seat = 0; seat < 4; ++seat) {
                    if (seat == me) continue;
                    const Deck& hand = *deal->PlayerDecks[static_cast<std::size_t>(seat)];
                    EXPECT_EQ(hand.Count(), static_cast<int>(position.TrueHands[static_cast<std::size_t>(seat)].Count()));
                    bool holdsAce = false;
                    for (const Card& card : hand) {
                        EXPECT_TRUE(dealt.insert(card.CardName()).second) << "dealt twice: " << card.CardName();
                        EXPECT_TRUE(HasCard(possible.at(seat + 1), ToGame(card))) << "seat " << seat << " may not hold " << card.CardName();
                        holdsAce = holdsAce || card.CardValue() == 1;
                    }
                    for (const CardConstraint& constraint : position.Info.Constraints().GetConstraintsForPlayer(seat + 1)) {
                        if ((constraint.Type == CardConstraint::ConstraintType::DoesNotHaveAce && holdsAce) ||
                            (constraint.Type == CardConstraint::ConstraintType::MustHaveAce && !holdsAce)) {
                            ++constraintContradictions;
                        }
                    }
                }
                EXPECT_EQ(dealt, hidden);  // exactly the unseen cards: no played or own card, none lost
            }
        }
    }
    EXPECT_FALSE(log.Contains("[FALLBACK]"));
    EXPECT_FALSE(log.Contains("[CARD-CENTRIC WARNING]"));
    EXPECT_FALSE(log.Contains("[BATCH ERROR]"));
    EXPECT_FALSE(out.Contains("ERROR: Overflow"));
    EXPECT_GT(constraintContradictions, 0);
}

}  // namespace
}  // namespace kelvo_bot_tests
