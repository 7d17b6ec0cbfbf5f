// The probability bias: the weighting examples to four decimals, the floor, what counts as a
// candidate, the information set's biased view from the match state, labels and summaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/infoset/bias_configuration.h"
#include "bot/information_set_fixture.h"
#include "bot/infoset/probability_bias_calculator.h"

namespace kelvo_bot_tests {
namespace {

using MCTS2_Standalone::InformationSet::BiasConfiguration;
using MCTS2_Standalone::InformationSet::CardConstraint;
using MCTS2_Standalone::InformationSet::CardProbabilitiesBySeat;
using MCTS2_Standalone::InformationSet::DeterminizationConstraints;
using MCTS2_Standalone::InformationSet::ProbabilityBiasCalculator;
using Type = CardConstraint::ConstraintType;

// Pins how raw card probabilities are weighted by what the auction revealed and then scaled back
// to a sum of 1. The table rows feed the calculator directly with one card, its seats and their
// constraints. The fixture tests go through the information set instead, which takes trump and
// engaged seat from the shared current GameData, so those fields must be set before the biased
// view is asked for. Probability maps and constraints use seat keys 1 to 4, while perspectives
// count from 0.
struct BiasCase {
    const char* name;
    std::string card;
    std::vector<std::pair<int, float>> raw;  // seat -> probability of the card
    std::vector<std::pair<int, Type>> constraints;
    std::optional<int> engaged;
    std::optional<char> trump;
    std::vector<float> expected;  // in the order of raw
};

class BiasCaseTest : public InformationSetTest, public ::testing::WithParamInterface<BiasCase> {};

TEST_P(BiasCaseTest, WeighsAndRenormalisesTheCard) {
    const BiasCase& c = GetParam();
    CardProbabilitiesBySeat raw;
    for (const auto& [seat, p] : c.raw) {
        raw[seat].Set(GC("5B"), 0.25f);  // another card, untouched by this card's weights
        raw[seat].Set(GC(c.card), p);
    }
    DeterminizationConstraints constraints;
    // A seat may appear more than once: RefusalOutweighsACall gives seat 2 both a call and a
    // refusal.
    for (const auto& [seat, type] : c.constraints) constraints.AddConstraint(seat, type, 0);
    const CardProbabilitiesBySeat before = raw;

    const CardProbabilitiesBySeat biased = ProbabilityBiasCalculator::ComputeBiasedProbabilities(
        raw, constraints, BiasConfiguration::Default(), c.engaged, c.trump);

    EXPECT_EQ(raw, before);  // the input is never changed
    // Expected values are matched to seats by position, so a row needs as many of them as raw
    // entries, in the same order.
    for (std::size_t i = 0; i < c.raw.size(); ++i) {
        // The tolerance is half a unit of the fourth decimal, the precision the table is written
        // in.
        EXPECT_NEAR(*biased.at(c.raw[i].first).Find(GC(c.card)), c.expected[i], 0.00005) << "seat " << c.raw[i].first;
    }
}

// Each weight multiplies the seat's share before the card is rescaled. A call gives 10 / (10 + 1 +
// 1) = 0.8333, and a bidder who is engaged with the trump ace gets 5 x 2 x 3 = 30, so 30 / 31 =
// 0.9677. In the floor row 0.01 x 0.05 = 0.0005 is raised to 0.001 before dividing by 0.991. A
// refusal replaces the call's weight instead of combining with it: 0.05 / 1.05 = 0.0476. A share
// of 0.0001 is too small to make a second candidate, so that row comes back unweighted.
INSTANTIATE_TEST_SUITE_P(
    Examples, BiasCaseTest,
    ::testing::Values(
        BiasCase{"AceOfASeatThatCalled", "1O", {{2, 1.f / 3}, {3, 1.f / 3}, {4, 1.f / 3}}, {{2, Type::MustHaveAce}},
                 std::nullopt, 'C', {0.8333f, 0.0833f, 0.0833f}},
        BiasCase{"TrumpAceOfTheEngagedBidder", "1C", {{2, 0.5f}, {3, 0.5f}}, {{2, Type::IsBidder}}, 2, 'C',
                 {0.9677f, 0.0323f}},
        BiasCase{"AceOfASeatThatPassed", "1E", {{1, 0.5f}, {3, 0.5f}}, {{1, Type::DoesNotHaveAce}}, std::nullopt, 'C',
                 {0.0476f, 0.9524f}},
        BiasCase{"FloorKeepsAnUnlikelySeatPossible", "1E", {{1, 0.01f}, {3, 0.99f}}, {{1, Type::DoesNotHaveAce}},
                 std::nullopt, 'C', {0.001f / 0.991f, 0.99f / 0.991f}},
        BiasCase{"TrumpOfTheEngagedSeat", "10C", {{1, 0.5f}, {4, 0.5f}}, {}, 1, 'C', {0.6667f, 0.3333f}},
        BiasCase{"RefusalOutweighsACall", "1B", {{2, 0.5f}, {4, 0.5f}},
                 {{2, Type::MustHaveAce}, {2, Type::DoesNotHaveAce}}, std::nullopt, 'C', {0.0476f, 0.9524f}},
        BiasCase{"OneCandidateIsLeftAlone", "1O", {{2, 0.9999f}, {3, 0.0001f}}, {{2, Type::MustHaveAce}}, 2, 'O',
                 {0.9999f, 0.0001f}},
        BiasCase{"NoEngagedSeatNoTrumpWeight", "10C", {{1, 0.5f}, {4, 0.5f}}, {}, std::nullopt, 'C', {0.5f, 0.5f}},
        BiasCase{"NoTrumpNoTrumpWeight", "1C", {{1, 0.5f}, {4, 0.5f}}, {}, 1, std::nullopt, {0.5f, 0.5f}}),
    [](const ::testing::TestParamInfo<BiasCase>& info) { return std::string(info.param.name); });

class ProbabilityBiasTest : public InformationSetTest {};

// Empty input has to pass through without an error, both in the calculator and in an information
// set that was given no deal, even for perspectives outside the four seats.
TEST_F(ProbabilityBiasTest, EmptyInputsGiveEmptyMaps) {
    EXPECT_TRUE(ProbabilityBiasCalculator::ComputeBiasedProbabilities({}, DeterminizationConstraints{},
                                                                      BiasConfiguration::Default(), 1, 'O')
                    .empty());
    InformationSetManager info;
    EXPECT_TRUE(info.GetBiasedProbabilitiesForPerspective(4).empty());
    EXPECT_TRUE(info.GetBiasedProbabilitiesForPerspective(-1).empty());
}

TEST_F(ProbabilityBiasTest, TheInformationSetBiasesWithTheMatchsTrumpAndEngagedSeat) {
    InformationSetManager info;
    // Both clubs lie with the last seat, so from perspective 0 they are unseen and start at 1/3
    // for each of the keys 2, 3 and 4.
    info.Initialize({GDeck("2O 3O"), GDeck("4O 5O"), GDeck("6O 7O"), GDeck("1C 3C")});
    info.UpdateAfterBid(2, 1);
    auto& data = kelvo_game_logic::GameData::Current();

    // Before the auction ends nothing is trump and no seat engaged: only the bidder's ace weight applies.
    CardProbabilitiesBySeat biased = info.GetBiasedProbabilitiesForPerspective(0);
    // The bidder's weight of 5 stands against 1 and 1, hence 5/7. The 3C is no ace and keeps its
    // 1/3.
    EXPECT_NEAR(*biased.at(2).Find(GC("1C")), 5.0f / 7.0f, 1e-5);
    EXPECT_NEAR(*biased.at(2).Find(GC("3C")), 1.0f / 3.0f, 1e-6);

    data.PartFire = 'C';
    data.EngagedPlayer = 2;
    biased = info.GetBiasedProbabilitiesForPerspective(0);
    EXPECT_NEAR(*biased.at(2).Find(GC("1C")), 30.0f / 32.0f, 1e-5);  // 5 x 2 x 3 against 1 and 1
    // A trump other than the ace gets the engaged seat's factor 2 alone: 2 / (2 + 1 + 1) = 0.5.
    EXPECT_NEAR(*biased.at(2).Find(GC("3C")), 0.5f, 1e-6);
    EXPECT_NEAR(*info.GetCardProbabilitiesForPerspective(0).at(2).Find(GC("3C")), 1.0f / 3.0f, 1e-6);  // raw unchanged

    // A configuration of the caller's own replaces the default; engaged seat 0 counts as none.
    BiasConfiguration flat;
    // The ace weights are neutralised here, while the engaged seat's plain trump weight is left as
    // constructed. That one drops out because no seat counts as engaged below, so the ace falls
    // back to 1/3.
    flat.BidderAceBias = 1;
    flat.EngagedPlayerTrumpAceBias = 1;
    data.EngagedPlayer = 0;
    biased = info.GetBiasedProbabilitiesForPerspective(0, &flat);
    EXPECT_NEAR(*biased.at(2).Find(GC("1C")), 1.0f / 3.0f, 1e-6);
}

TEST_F(ProbabilityBiasTest, EngagedPlayerTrumpBiasRewritesTheRawTrumps) {
    InformationSetManager info;
    info.Initialize({GDeck("2O 3O"), GDeck("4O 5O"), GDeck("6O 7O"), GDeck("1B 3B")});
    auto& data = kelvo_game_logic::GameData::Current();
    data.PartFire = 'C';
    data.EngagedPlayer = 2;
    // The rewrite depends on the phase: in phase 2 the call leaves the stored values as they are,
    // in phase 3 it changes them.
    data.GamePhase = 2;
    info.ApplyEngagedPlayerTrumpBias(0);  // still bidding: nothing
    EXPECT_NEAR(*info.GetCardProbabilitiesForPerspective(0).at(2).Find(GC("7C")), 1.0f / 3.0f, 1e-6);

    data.GamePhase = 3;
    info.ApplyEngagedPlayerTrumpBias(0);
    const auto& raw = info.GetCardProbabilitiesForPerspective(0);
    // Weight 2 for the engaged seat against 1 and 1 gives 2/4, which leaves 1/4 for each of the
    // other two.
    EXPECT_NEAR(*raw.at(2).Find(GC("7C")), 0.5f, 1e-6);
    EXPECT_NEAR(*raw.at(3).Find(GC("7C")), 0.25f, 1e-6);
    EXPECT_NEAR(*raw.at(2).Find(GC("7E")), 1.0f / 3.0f, 1e-6);  // not a trump

    info.EngagedPlayerTrumpWeight = 1.0f;
    // The bias is written into the stored probabilities, so they must be rebuilt first. A weight
    // of 1 on top of the old values would leave 0.5 in place.
    info.RecalculateAllProbabilities();
    info.ApplyEngagedPlayerTrumpBias(0);
    EXPECT_NEAR(*info.GetCardProbabilitiesForPerspective(0).at(2).Find(GC("7C")), 1.0f / 3.0f, 1e-6);
}

TEST_F(ProbabilityBiasTest, LabelsAndSummaries) {
    EXPECT_EQ(ProbabilityBiasCalculator::FormatPlayerLabel(1, 1), "Self");
    EXPECT_EQ(ProbabilityBiasCalculator::FormatPlayerLabel(2, 1), "Opp-R");
    EXPECT_EQ(ProbabilityBiasCalculator::FormatPlayerLabel(3, 1), "Partner");
    EXPECT_EQ(ProbabilityBiasCalculator::FormatPlayerLabel(0, 1), "Opp-L");
    // A seat that fits none of the four relative positions gets a numbered label. The -1 agrees
    // with the signed remainder of -5 divided by 4.
    EXPECT_EQ(ProbabilityBiasCalculator::FormatPlayerLabel(-5, 0), "P-1");
    EXPECT_EQ(BiasConfiguration::Default().GetSummary(),
              "MustHaveAce: 10x, Bidder: 5x, DoesNotHaveAce: 0.05x, Trump: 2x, TrumpAce: 3x");

    DeterminizationConstraints constraints;
    EXPECT_EQ(ProbabilityBiasCalculator::GetBiasSummary(constraints, BiasConfiguration::Default(), 0), "None");
    constraints.AddConstraint(1, Type::DoesNotHaveAce, 0);  // the perspective's own seat: left out
    // Constraint keys run one ahead of the seats in the labels: key 2 is seat 1, the right-hand
    // opponent of perspective 0.
    constraints.AddConstraint(2, Type::MustHaveAce, 0);
    constraints.AddConstraint(3, Type::IsBidder, 0);
    constraints.AddConstraint(4, Type::DoesNotHaveAce, 0);
    EXPECT_EQ(ProbabilityBiasCalculator::GetBiasSummary(constraints, BiasConfiguration::Default(), 0),
              "Opp-R: Ace x10, Partner: Bidder Ace x5, Opp-L: Ace x0.05");

    CardProbabilitiesBySeat raw;
    for (int seat = 2; seat <= 4; ++seat) {
        raw[seat].Set(GC("7O"), 1.0f / 3);
        raw[seat].Set(GC("1O"), 1.0f / 3);
    }
    // For the 1O the weights 10, 5 and 0.05 add up to 15.05. That gives about 66%, 33% and 0%, so
    // the partner's change stays under the 0.05 threshold. The 7O is no ace and does not move.
    const CardProbabilitiesBySeat biased = ProbabilityBiasCalculator::ComputeBiasedProbabilities(
        raw, constraints, BiasConfiguration::Default(), std::nullopt, std::nullopt);
    EXPECT_EQ(ProbabilityBiasCalculator::GetBiasImpactSummary(raw, biased, 0, 0.05f),
              "1O Opp-R: 33% -> 66% (+33%)\n1O Opp-L: 33% -> 0% (-33%)");  // the bidder barely moves
    EXPECT_EQ(ProbabilityBiasCalculator::GetBiasImpactSummary(raw, raw, 0, 0.05f), "No significant changes");
}

}  // namespace
}  // namespace kelvo_bot_tests
