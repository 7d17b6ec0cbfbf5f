// RoomsRequest: one thing a network client asks of the rooms server: the sign-in ("hello") first, then
// the service's requests by name, and the liveness ping and its answer. A request never names its sender,
// its actor or its account: the server takes them from the connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/rooms/i_rooms_client.h"
#include "platform/rooms/room_options.h"
#include "platform/rooms/room_value.h"
#include "platform/rooms/rooms_auth_values.h"

namespace kelvo::platform {

struct RoomsRequest {
    struct Hello {
        std::string ApplicationId;
        std::optional<RoomsAuthValues> Auth;
        std::string NickName;
    };
    struct JoinLobby {};
    struct LeaveLobby {};
    struct CreateRoom {
        std::string Name;
        RoomOptions Options;
    };
    struct JoinRoom {
        std::string Name;
    };
    struct JoinOrCreateRoom {
        std::string Name;
        RoomOptions Options;
    };
    struct LeaveRoom {};
    struct SetNickName {
        std::string NickName;
    };
    struct SetPlayerProperties {
        RoomTable Values;
    };
    struct SetRoomProperties {
        RoomTable Values;
    };
    struct SetRoomFlags {
        std::optional<bool> IsOpen;
        std::optional<bool> IsVisible;
    };
    struct RaiseEvent {
        uint8_t Code = 0;
        RoomValue Payload;
        RaiseEventOptions Options;
        bool Reliable = true;
    };
    struct CloseConnection {
        int Actor = 0;
    };
    struct Disconnect {};
    struct Ping {};
    struct Pong {};

    using Body = std::variant<Hello, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, JoinOrCreateRoom, LeaveRoom,
                              SetNickName, SetPlayerProperties, SetRoomProperties, SetRoomFlags, RaiseEvent,
                              CloseConnection, Disconnect, Ping, Pong>;

    Body Content;
};

}  // namespace kelvo::platform
