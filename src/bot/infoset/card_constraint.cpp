// Constraint settlement and text forms.
#include "bot/infoset/card_constraint.h"

#include "platform/core/format.h"

namespace MCTS2_Standalone::InformationSet {

// Names the constraint types for logs and decides whether a played card settles a constraint.
std::string ToString(CardConstraint::ConstraintType type) {
    switch (type) {
        case CardConstraint::ConstraintType::MustHaveAce: return "MustHaveAce";
        case CardConstraint::ConstraintType::DoesNotHaveAce: return "DoesNotHaveAce";
        case CardConstraint::ConstraintType::IsBidder: return "IsBidder";
    }
    // Reached by a number that was cast to the type without a check.
    return std::to_string(static_cast<int32_t>(type));
}

bool CardConstraint::IsSatisfiedBy(const kelvo_game_logic::Card& card) const {
    switch (Type) {
        case ConstraintType::MustHaveAce:
        case ConstraintType::DoesNotHaveAce: return card.CardValue() == 1;
        case ConstraintType::IsBidder: return false;
    }
    return true;
}

std::string CardConstraint::ToString() const {
    // The qualified call is needed because this member hides the free function of the same name.
    // Seat 1 prints as P0.
    return kelvo::platform::Format("{0} for P{1}", InformationSet::ToString(Type), PlayerId - 1);
}

}  // namespace MCTS2_Standalone::InformationSet
