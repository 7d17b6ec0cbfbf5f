// The constraints of one information set, per seat 1 to 4 in the order they were added, shared by its four
// perspectives (bids are public). Added during the auction, thinned as play settles them, cleared at each
// deal, and carried in the constraints section of the bot data text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bot/infoset/card_constraint.h"
#include "bot/infoset/constraint_removal_event.h"
#include "game_model/card.h"

namespace MCTS2_Standalone::InformationSet {

class DeterminizationConstraints {
public:
    bool EnableVerboseLogging = false;

    // Ignores a seat outside 1 to 4 and a type the seat already holds (the first event id stays).
    void AddConstraint(int seat, CardConstraint::ConstraintType type, int64_t eventId);
    // Drops, in list order, what the played card settles, and reports each with reason Satisfied.
    std::vector<ConstraintRemovalEvent> RemoveConstraintsSatisfiedBy(int seat, const kelvo_game_logic::Card& card);
    // The live list of a seat 1 to 4 (do not hold it across a change); an empty list for any other seat.
    const std::vector<CardConstraint>& GetConstraintsForPlayer(int seat) const;
    bool HasConstraints(int seat) const;
    void Clear();
    // True when every constraint of the seat is settled by at least one of the cards.
    bool ValidateHand(int seat, const std::vector<kelvo_game_logic::Card>& cards) const;

    // "P{0}:{1}:{2}" (seat, type number, event id) for seats 1 to 4 in list order, joined by ";".
    std::string Serialize() const;
    // Replaces every constraint with those of the text (plain, or the first non-empty "V0[...]" to "V3[...]"
    // envelope). A number that does not read raises FormatException, leaving what was read so far.
    void Deserialize(std::string_view text);
    // The plain form: appended as read, without duplicate or type checks; seats outside 1 to 4 skipped.
    void DeserializeConstraints(std::string_view text);

    // "[Constraints] " + message to the engine log, only with EnableVerboseLogging.
    void Log(std::string_view message) const;

private:
    // Index 0 is never used; 1 to 4 are the seats.
    std::array<std::vector<CardConstraint>, 5> _constraints;
};

}  // namespace MCTS2_Standalone::InformationSet
