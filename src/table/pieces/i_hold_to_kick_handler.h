// The kick control on a seat bar's name, as the table sees it: the online lobby's hold-to-kick handler
// derives from this (and installs the factory that makes them).
#pragma once

#include <optional>

#include "game_model/player_assignment.h"
#include "platform/host/component.h"
#include "platform/ui/text.h"

namespace kelvo_ui::GameTable {

class IHoldToKickHandler : public kelvo::platform::host::Component {
public:
    // The name's text component, into which the countdown is written.
    virtual void SetTextLabel(kelvo::platform::ui::Text* label) = 0;
    // The seat's record (none when the seat has none), whether this client is the room's master, and the
    // local player's actor number (-1 without one).
    virtual void UpdateContext(std::optional<kelvo_game_logic::PlayerAssignment> assignment, bool isMasterClient,
                               int localActorNumber) = 0;
};

}  // namespace kelvo_ui::GameTable
