// A soft fact that the bidding revealed about one seat's hand (it holds an ace, it holds none, it is a
// bidder). Constraints steer how hidden hands are sampled and never remove a card from a possible set.
#pragma once

#include <cstdint>
#include <string>

#include "game_model/card.h"

namespace MCTS2_Standalone::InformationSet {

struct CardConstraint {
    // The number is what the bot data text carries.
    enum class ConstraintType : int32_t { MustHaveAce = 0, DoesNotHaveAce = 1, IsBidder = 2 };

    ConstraintType Type = ConstraintType::MustHaveAce;
    // Seat 1 to 4.
    int32_t PlayerId = 0;
    // Gameplay event that announced the bid; 0 when derived from the bid history. Carried, never read.
    int64_t SourceEventId = 0;

    // Whether playing the card settles the constraint: an ace settles both ace constraints; nothing settles
    // IsBidder; an unknown type is settled by any card.
    bool IsSatisfiedBy(const kelvo_game_logic::Card& card) const;
    int RequiredCardValue() const { return Type == ConstraintType::MustHaveAce ? 1 : -1; }
    // "{0} for P{1}" with the type name and the 0-based seat.
    std::string ToString() const;

    bool operator==(const CardConstraint&) const = default;
};

// The type's name, or its number for a value outside the enumeration.
std::string ToString(CardConstraint::ConstraintType type);

}  // namespace MCTS2_Standalone::InformationSet
