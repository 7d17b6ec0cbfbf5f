// The record of one constraint that play settled and dropped, kept for the search analysis.
#pragma once

#include <cstdint>
#include <string>

#include "bot/infoset/card_constraint.h"

namespace MCTS2_Standalone::InformationSet {

enum class ConstraintRemovalReason : int32_t { Satisfied = 0, RoundEnd = 1 };

struct ConstraintRemovalEvent {
    // Seat 1 to 4.
    int32_t PlayerId = 0;
    CardConstraint::ConstraintType ConstraintType = CardConstraint::ConstraintType::MustHaveAce;
    ConstraintRemovalReason Reason = ConstraintRemovalReason::Satisfied;
    std::string Details;

    // "P{0} {1} removed ({2}): {3}" with the 0-based seat, the type name, "SATISFIED"/"ROUND_END"/"UNKNOWN"
    // and the details.
    std::string ToString() const;

    bool operator==(const ConstraintRemovalEvent&) const = default;
};

}  // namespace MCTS2_Standalone::InformationSet
