// What a rooms-service client reports to the objects registered as its callback targets: the connection,
// the lobby, creating and joining rooms, and what happens in the joined room. Every method does nothing
// unless overridden, so a target implements only what it handles. Calls come only from the client's
// servicing, on the thread that services it, in the order the service decided them. Room events go to the
// client's event subscribers instead, in the same order among these calls.
#pragma once

#include <string>
#include <vector>

#include "platform/rooms/room_info.h"
#include "platform/rooms/room_player.h"
#include "platform/rooms/room_value.h"
#include "platform/rooms/rooms_disconnect_cause.h"

namespace kelvo::platform {

class IRoomsCallbacks {
public:
    virtual ~IRoomsCallbacks() = default;

    // Signed in: the local player, its nickname and account id exist from now on.
    virtual void OnConnected() {}
    // Ready for the lobby and matchmaking; reported after signing in and again after leaving a room.
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(RoomsDisconnectCause /*cause*/) {}
    // The verifier refused the sign-in; the disconnect with its cause follows.
    virtual void OnCustomAuthenticationFailed(const std::string& /*message*/) {}

    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    // The full list once after joining the lobby, then only the rooms that changed.
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}

    // This client created the room; the joined-room call follows.
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
    // This client left its room itself; the client is back on the master server.
    virtual void OnLeftRoom() {}

    virtual void OnPlayerEnteredRoom(const RoomPlayer& /*player*/) {}
    // The player as it was in the room just before it left.
    virtual void OnPlayerLeftRoom(const RoomPlayer& /*player*/) {}
    virtual void OnMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
    // Every key of one write, changed or not; the room already holds the new values.
    virtual void OnRoomPropertiesUpdate(const RoomTable& /*changed*/) {}
    // The keys of one write of the player's properties; empty when only its nickname changed.
    virtual void OnPlayerPropertiesUpdate(const RoomPlayer& /*player*/, const RoomTable& /*changed*/) {}
};

}  // namespace kelvo::platform
