// What the match controller tracks of the trick in play, for the records of the gameplay events and for the
// trick's winner: its cards in play order with their seats, its points, its index in the deal, the seat
// that led it and the led suit.
#pragma once

#include <optional>
#include <vector>

#include "game_model/events/gameplay_event_snapshots.h"

namespace kelvo_game_logic {

struct TrickTracking {
    std::vector<Infrastructure::Events::TrickCardSnapshot> currentTrickCards;
    int currentTrickPoints = 0;
    int currentTrickIndex = 0;
    int currentTrickLeader = 0;
    std::optional<char> currentTrickLeadingSuit;
};

}  // namespace kelvo_game_logic
