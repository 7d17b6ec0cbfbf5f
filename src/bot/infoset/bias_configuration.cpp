// The bias weights.
#include "bot/infoset/bias_configuration.h"

#include "platform/core/format.h"

namespace MCTS2_Standalone::InformationSet {

// Hands out one default configuration, built on the first call and kept for the rest of the run,
// and formats the weights as multipliers; the floor probability is not part of that text.
const BiasConfiguration& BiasConfiguration::Default() {
    static const BiasConfiguration instance;
    return instance;
}

std::string BiasConfiguration::GetSummary() const {
    return kelvo::platform::Format("MustHaveAce: {0}x, Bidder: {1}x, DoesNotHaveAce: {2}x, Trump: {3}x, TrumpAce: {4}x",
                                   MustHaveAceBias, BidderAceBias, DoesNotHaveAceBias, EngagedPlayerTrumpBias,
                                   EngagedPlayerTrumpAceBias);
}

}  // namespace MCTS2_Standalone::InformationSet
