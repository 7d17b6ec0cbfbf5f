// Test support: one filled record of every gameplay event kind, and a field-by-field description of a
// record, so that round trips compare every field and a mismatch reads plainly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game_model/events/gameplay_event_kind.h"
#include "game_model/events/gameplay_events.h"

namespace kelvo_game_logic::Infrastructure::Events::TestSupport {

struct Sample {
    GameplayEventKind Kind;
    std::shared_ptr<const IGameEvent> Record;
    std::optional<int64_t> MoveId;  // what the envelope should report
};

// Kinds 1 to 16 in order, with non-trivial values in every field (lists of several items, absent and
// present optionals, non-ASCII texts).
std::vector<Sample> SamplesOfEveryKind();

// Every field of the record in declaration order. With asReceived, an absent text is written as a
// receiving client sees it (the empty text) and CardsDealtEvent.SerializedHeader as empty.
std::string Describe(const IGameEvent& record, bool asReceived = false);

}  // namespace kelvo_game_logic::Infrastructure::Events::TestSupport
