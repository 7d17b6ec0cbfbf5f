// The press-and-hold kick control.
#include "online/hold_to_kick_handler.h"

namespace kelvo_ui {

void HoldToKickHandler::InstallFactory() {}
void HoldToKickHandler::UpdateContext(std::optional<Assignment> assignment, bool master, int localActor) {
    currentAssignment = std::move(assignment);
    isMasterClient = master;
    localActorNumber = localActor;
}
bool HoldToKickHandler::CanKickPlayer(const std::optional<Assignment>&, bool, int) { return false; }
bool HoldToKickHandler::CanKickPendingPlayer(const std::optional<Assignment>&, bool) { return false; }
void HoldToKickHandler::StartKickHold(bool) {}
void HoldToKickHandler::CancelKickHold() {}
bool HoldToKickHandler::ExecuteKick(kelvo::platform::host::Scene&, int, kelvo_game_logic::KickReason) { return false; }
bool HoldToKickHandler::ExecutePendingKick(kelvo::platform::host::Scene&, int) { return false; }
void HoldToKickHandler::OnPointerDown(kelvo::platform::ui::PointerEventData&) {}
void HoldToKickHandler::OnPointerUp(kelvo::platform::ui::PointerEventData&) {}
void HoldToKickHandler::OnDisable() {}

}  // namespace kelvo_ui
