// The match controller's link to the rooms service: whether the table is local, the room and its members as
// this client sees them, whether this client is the master, and raising a room event. A local table has no
// link to any room.
#pragma once

#include <optional>

#include "match/room_event_code.h"
#include "platform/rooms/i_rooms_client.h"

namespace kelvo_game_logic {

class RoomLink {
public:
    RoomLink(bool isLocalMode, kelvo::platform::IRoomsClient* roomsClient)
        : isLocalMode_(isLocalMode), roomsClient_(roomsClient) {}

    bool IsLocalMode() const { return isLocalMode_; }
    // The rooms-service client; none in a process without one.
    kelvo::platform::IRoomsClient* RoomsClient() const { return roomsClient_; }

    // Always in a local game; online, when the client has a local player that is the master client.
    bool IsMasterPlayer() const;
    std::optional<kelvo::platform::RoomLocalPlayer> LocalPlayer() const;
    // The room, or none outside one.
    kelvo::platform::IRoom* CurrentRoomOrNone() const;
    // The member of the current room, or none.
    const kelvo::platform::RoomPlayer* RoomPlayerOf(int actorNumber) const;
    // Whether the sender is the master as this client knows it from the callbacks delivered so far.
    bool IsFromKnownMaster(int senderActorNumber) const;

    // Raises the event reliably; nothing without a client.
    void Raise(RoomEventCode code, const kelvo::platform::RoomValue& payload,
               const kelvo::platform::RaiseEventOptions& options) const;

private:
    bool isLocalMode_;
    kelvo::platform::IRoomsClient* roomsClient_;
};

}  // namespace kelvo_game_logic
