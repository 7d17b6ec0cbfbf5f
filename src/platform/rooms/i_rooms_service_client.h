// The whole rooms-service client as the lobby drives it: signing in with custom authentication values,
// the lobby, creating, joining and leaving rooms, the local player's nickname and properties, callback
// targets, and the servicing that delivers every callback. The game itself needs only IRoomsClient.
// Requests return false when the client cannot send them in its present state; otherwise their outcome
// arrives as callbacks with a later servicing.
#pragma once

#include <optional>
#include <string>

#include "platform/rooms/i_joined_room.h"
#include "platform/rooms/i_rooms_callbacks.h"
#include "platform/rooms/i_rooms_client.h"
#include "platform/rooms/room_options.h"
#include "platform/rooms/rooms_auth_values.h"
#include "platform/rooms/rooms_client_state.h"

namespace kelvo::platform {

class IRoomsServiceClient : public IRoomsClient {
public:
    virtual RoomsClientState State() const = 0;
    // Signed in and not disconnecting.
    virtual bool IsConnected() const = 0;
    // On the master server, in the lobby or in a room, with no request under way.
    virtual bool IsConnectedAndReady() const = 0;
    virtual bool InLobby() const = 0;

    // Used by the next Connect; none connects without, which the service refuses.
    virtual void SetAuthValues(std::optional<RoomsAuthValues> values) = 0;
    virtual bool Connect(const std::string& applicationId) = 0;
    // Leaves the room if in one; the disconnect callback follows, and nothing else after this call.
    virtual bool Disconnect() = 0;
    // The signed-in account id; empty before the first sign-in.
    virtual const std::string& UserId() const = 0;

    virtual const std::string& NickName() const = 0;
    // Kept across connections; the room's members see the change.
    virtual void SetNickName(const std::string& nickName) = 0;
    virtual const RoomTable& LocalPlayerProperties() const = 0;
    // Once signed in. "PlayFabId" always carries the account id, whatever is written.
    virtual bool SetLocalPlayerProperties(const RoomTable& properties) = 0;

    virtual bool JoinLobby() = 0;
    virtual bool LeaveLobby() = 0;
    virtual bool CreateRoom(const std::string& name, const RoomOptions& options) = 0;
    virtual bool JoinRoom(const std::string& name) = 0;
    // The options and properties apply only when the room is created.
    virtual bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options) = 0;
    virtual bool LeaveRoom() = 0;

    IJoinedRoom* CurrentRoom() override = 0;

    // A target is registered at most once; removing one during a callback stops its calls at once.
    virtual void AddCallbackTarget(IRoomsCallbacks* target) = 0;
    virtual void RemoveCallbackTarget(IRoomsCallbacks* target) = 0;
    // Delivers, in order, everything that reached this client before the call; what the callbacks cause
    // arrives with the next servicing. Once per frame.
    virtual void Service() = 0;
};

}  // namespace kelvo::platform
