// Text form of a dropped constraint.
#include "bot/infoset/constraint_removal_event.h"

#include "platform/core/format.h"

namespace MCTS2_Standalone::InformationSet {

// Formats one dropped constraint as a line of text, turning the 1-based seat into the 0-based
// label, so seat 3 prints as P2, and giving a reason outside the enumeration the word UNKNOWN.
std::string ConstraintRemovalEvent::ToString() const {
    const char* reason = Reason == ConstraintRemovalReason::Satisfied  ? "SATISFIED"
                         : Reason == ConstraintRemovalReason::RoundEnd ? "ROUND_END"
                                                                       : "UNKNOWN";
    return kelvo::platform::Format("P{0} {1} removed ({2}): {3}", PlayerId - 1, InformationSet::ToString(ConstraintType),
                                   reason, Details);
}

}  // namespace MCTS2_Standalone::InformationSet
