// One seat row of the room page.
#include "online/player_list_item.h"

#include "online/hold_to_kick_handler.h"

namespace kelvo_ui {

PlayerListItem::PlayerListItem(const PlayerListItem& other) : Cloneable(other) {}
void PlayerListItem::RemapReferences(const kelvo::platform::host::ReferenceRemap&) {}
void PlayerListItem::Awake() {}
void PlayerListItem::OnDisable() {}
void PlayerListItem::Setup(const Assignment&, bool, bool, bool) {}
void PlayerListItem::SetupEmpty(int) {}
void PlayerListItem::Setup(const std::string&, int, bool) {}
void PlayerListItem::SetupForPendingView(const Assignment&, bool) {}
void PlayerListItem::UpdateProbationCountdown(const std::string&, int) {}
void PlayerListItem::SetProbationState(const std::string&, int) {}
void PlayerListItem::ClearProbationState() {}
bool PlayerListItem::TrySetProbationVisualState(const Assignment&) { return false; }
void PlayerListItem::UpdateVisualState(const Assignment&, bool) {}
void PlayerListItem::UpdateActionIcon(const Assignment&, bool, bool) {}
void PlayerListItem::ShowActionIcon(const std::shared_ptr<const Sprite>&, bool) {}
void PlayerListItem::HideActionIcon() {}
void PlayerListItem::CancelAllHolds() {}
void PlayerListItem::RestoreDisplayName() {}
void PlayerListItem::OnPointerClick(kelvo::platform::ui::PointerEventData&) {}
void PlayerListItem::OnPointerDown(kelvo::platform::ui::PointerEventData&) {}
void PlayerListItem::OnPointerUp(kelvo::platform::ui::PointerEventData&) {}
HoldToKickHandler* PlayerListItem::KickHandler() const { return kickHandler_.Get(); }

}  // namespace kelvo_ui
