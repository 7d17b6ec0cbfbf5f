// The match controller's link to the rooms service.
#include "match/room_link.h"

namespace kelvo_game_logic {

// Local mode is tested before the rooms client, so a local table counts as master even without a
// client; online, a missing client or local player gives false.
bool RoomLink::IsMasterPlayer() const {
    if (isLocalMode_) return true;
    const auto player = LocalPlayer();
    return player.has_value() && player->IsMasterClient;
}

std::optional<kelvo::platform::RoomLocalPlayer> RoomLink::LocalPlayer() const {
    return roomsClient_ ? roomsClient_->LocalPlayer() : std::nullopt;
}

// InRoom is asked first, so a room object the client may still hold outside a room is not handed
// out.
kelvo::platform::IRoom* RoomLink::CurrentRoomOrNone() const {
    return roomsClient_ && roomsClient_->InRoom() ? roomsClient_->CurrentRoom() : nullptr;
}

const kelvo::platform::RoomPlayer* RoomLink::RoomPlayerOf(int actorNumber) const {
    const kelvo::platform::IRoom* room = CurrentRoomOrNone();
    return room ? room->GetPlayer(actorNumber) : nullptr;
}

// Outside a room this is false for every sender, even the one that was master until then.
bool RoomLink::IsFromKnownMaster(int senderActorNumber) const {
    const kelvo::platform::IRoom* room = CurrentRoomOrNone();
    return room && room->MasterClientId() == senderActorNumber;
}

void RoomLink::Raise(RoomEventCode code, const kelvo::platform::RoomValue& payload,
                     const kelvo::platform::RaiseEventOptions& options) const {
    if (roomsClient_) roomsClient_->RaiseEvent(WireCode(code), payload, options, true);
}

}  // namespace kelvo_game_logic
