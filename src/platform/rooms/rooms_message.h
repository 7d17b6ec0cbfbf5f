// One thing the rooms service tells a client: the answers to its requests and what happened in its lobby
// or room. The service queues these per client in the order it decides them and hands them over when the
// client (or a transport acting for it) collects them; nothing else reaches a client.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/rooms/room_event.h"
#include "platform/rooms/room_info.h"
#include "platform/rooms/room_player.h"
#include "platform/rooms/room_value.h"
#include "platform/rooms/rooms_disconnect_cause.h"

namespace kelvo::platform {

// The copies of one message that the service queues to several clients (an event, a room's change, a
// lobby update) share one of these, so that a transport turns the message into bytes once for them all:
// whichever copy goes first fills Frames under Once, and the others send the same bytes.
struct RoomsSharedFrames {
    std::once_flag Once;
    std::vector<std::shared_ptr<const std::string>> Frames;
};

struct RoomsMessage {
    // Signed in; UserId is the account id the service accepted, PlayerProperties the player's own
    // properties as the service holds them from now on.
    struct Connected {
        std::string UserId;
        RoomTable PlayerProperties;
    };
    struct ConnectedToMaster {};
    struct AuthenticationFailed {
        std::string Message;
    };
    // The last message a client receives on a connection.
    struct Disconnected {
        RoomsDisconnectCause Cause = RoomsDisconnectCause::None;
    };
    struct JoinedLobby {};
    struct LeftLobby {};
    struct RoomListUpdate {
        std::vector<RoomInfo> Rooms;
    };
    struct CreatedRoom {};
    struct CreateRoomFailed {
        int Code = 0;
        std::string Message;
    };
    // The whole room as the joiner finds it, itself included among the players.
    struct JoinedRoom {
        std::string Name;
        bool IsOpen = true;
        bool IsVisible = true;
        int MaxPlayers = 0;
        int MasterActor = 0;
        int LocalActor = 0;
        RoomTable Properties;
        std::vector<std::string> PropertiesListedInLobby;
        std::vector<RoomPlayer> Players;
    };
    struct JoinRoomFailed {
        int Code = 0;
        std::string Message;
    };
    struct LeftRoom {};
    struct PlayerEntered {
        RoomPlayer Player;
    };
    struct PlayerLeft {
        int ActorNumber = 0;
    };
    struct MasterSwitched {
        int ActorNumber = 0;
    };
    // Every key of one write, changed or not; a none value removes the key.
    struct RoomPropertiesChanged {
        RoomTable Changed;
    };
    struct RoomFlagsChanged {
        bool IsOpen = true;
        bool IsVisible = true;
    };
    // A member's nickname (when it changed) and the keys of one write of its player properties.
    struct PlayerChanged {
        int ActorNumber = 0;
        std::optional<std::string> NickName;
        RoomTable Changed;
    };
    struct EventReceived {
        RoomEvent Event;
    };
    // Only over the network: the service refused a request that the client had already sent (and, for a
    // write, already applied to its own copy). Restored holds the current values of the keys of a refused
    // property write (none for a key the service does not hold); a refused flag change brings both flags.
    struct RequestRefused {
        std::string Op;
        RoomTable Restored;
        std::optional<bool> IsOpen;
        std::optional<bool> IsVisible;
    };

    using Body = std::variant<Connected, ConnectedToMaster, AuthenticationFailed, Disconnected, JoinedLobby,
                              LeftLobby, RoomListUpdate, CreatedRoom, CreateRoomFailed, JoinedRoom, JoinRoomFailed,
                              LeftRoom, PlayerEntered, PlayerLeft, MasterSwitched, RoomPropertiesChanged,
                              RoomFlagsChanged, PlayerChanged, EventReceived, RequestRefused>;

    Body Content;
    // Set on each copy of a message queued to several clients; none for a message to one.
    std::shared_ptr<RoomsSharedFrames> Shared = {};

    // How a property write lands in a table, on the service and in every client's copy alike: a none
    // value removes the key, any other value is stored.
    static void ApplyWrite(RoomTable& target, const RoomTable& write) {
        for (const auto& [key, value] : write) {
            if (value.IsNone()) {
                target.erase(key);
            } else {
                target.insert_or_assign(key, value);
            }
        }
    }
};

}  // namespace kelvo::platform
