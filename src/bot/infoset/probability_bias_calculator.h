// Turns the information set's counting probabilities into the ones the hand sampler draws with, folding in
// what the auction said: reweight each card among the seats that may hold it, keep a floor so nothing is
// ruled out, and renormalise card by card. Pure: the raw map is never changed.
#pragma once

#include <optional>
#include <string>

#include "bot/infoset/bias_configuration.h"
#include "bot/infoset/card_probability_map.h"
#include "bot/infoset/determinization_constraints.h"
#include "game_model/card.h"

namespace MCTS2_Standalone::InformationSet {

class ProbabilityBiasCalculator {
public:
    ProbabilityBiasCalculator() = delete;

    // engagedSeat is 1-based. An empty raw map gives an empty map.
    static CardProbabilitiesBySeat ComputeBiasedProbabilities(const CardProbabilitiesBySeat& rawProbabilities,
                                                              const DeterminizationConstraints& constraints,
                                                              const BiasConfiguration& config,
                                                              std::optional<int> engagedSeat,
                                                              std::optional<char> trumpSuit);
    static CardProbabilitiesBySeat CloneProbabilities(const CardProbabilitiesBySeat& probabilities);
    // Reweights one card among its candidate seats (probability above 0.0001), in place.
    static void ApplyBiasesForCard(const kelvo_game_logic::Card& card, CardProbabilitiesBySeat& probabilities,
                                   const DeterminizationConstraints& constraints, const BiasConfiguration& config,
                                   std::optional<int> engagedSeat, std::optional<char> trumpSuit);

    // "Self", "Opp-R", "Partner", "Opp-L" by position relative to the perspective (both 0-based).
    static std::string FormatPlayerLabel(int seatIndex, int perspective);
    static std::string GetBiasSummary(const DeterminizationConstraints& constraints, const BiasConfiguration& config,
                                      int perspective);
    static std::string GetBiasImpactSummary(const CardProbabilitiesBySeat& rawProbabilities,
                                            const CardProbabilitiesBySeat& biasedProbabilities, int perspective,
                                            float threshold);
};

}  // namespace MCTS2_Standalone::InformationSet
