// One row of the lobby's room list.
#include "online/room_list_item.h"

namespace kelvo_ui {

RoomListItem::RoomListItem(const RoomListItem& other) : Cloneable(other) {}
void RoomListItem::RemapReferences(const kelvo::platform::host::ReferenceRemap&) {}
void RoomListItem::Awake() {}
void RoomListItem::Start() {}
void RoomListItem::Setup(const RoomInfo&, int, bool) {}
void RoomListItem::Setup(const RoomInfo&) {}
void RoomListItem::SetupAsPersistentRoom(const std::string&, std::function<void(const std::string&)>) {}
void RoomListItem::SetupAsNewGame() {}
void RoomListItem::OnJoinButtonClicked() {}
void RoomListItem::OnCreateGameClicked() {}
void RoomListItem::OnSettingsClicked() {}

}  // namespace kelvo_ui
