// The weights with which the probability bias folds the auction into the sampling probabilities: how much
// more (or less) likely an ace is at a seat that called, passed or bought, and a trump at the engaged seat.
#pragma once

#include <string>

namespace MCTS2_Standalone::InformationSet {

class BiasConfiguration {
public:
    float MustHaveAceBias = 10.0f;
    float DoesNotHaveAceBias = 0.05f;
    float BidderAceBias = 5.0f;
    float EngagedPlayerTrumpBias = 2.0f;
    float EngagedPlayerTrumpAceBias = 3.0f;
    // No candidate seat's weight drops below this before renormalisation, so the bias never rules a card out.
    float BiasFloorProbability = 0.001f;

    // The shared instance with the default weights, used whenever a caller passes no configuration.
    static const BiasConfiguration& Default();

    // "MustHaveAce: {0}x, Bidder: {1}x, DoesNotHaveAce: {2}x, Trump: {3}x, TrumpAce: {4}x"
    std::string GetSummary() const;
};

}  // namespace MCTS2_Standalone::InformationSet
