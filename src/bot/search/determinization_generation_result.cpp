// Names of the shortfall reasons.
#include "bot/search/determinization_generation_result.h"

namespace MCTS2_Standalone::Core::ISMCTS {

// Turns a shortfall reason into its enumerator's name; a value that matches no case leaves the
// switch and comes back as its decimal number instead.
std::string ToString(DeterminizationShortfallReason reason) {
    switch (reason) {
        case DeterminizationShortfallReason::None: return "None";
        case DeterminizationShortfallReason::SpaceExhausted: return "SpaceExhausted";
        case DeterminizationShortfallReason::MaxAttemptsReached: return "MaxAttemptsReached";
    }
    return std::to_string(static_cast<int32_t>(reason));
}

}  // namespace MCTS2_Standalone::Core::ISMCTS
