// What the lobby's rows (room rows, seat rows and their hold controls) need of the scene's lobby object:
// the room's match controller, who the local player is, the current room, and the lobby's join, create and
// seat requests. The lobby object (MatchMaking) implements it; rows look it up in their scene at the moment
// of a tap or at the end of a hold, never keep it.
#pragma once

#include <optional>
#include <string>

namespace kelvo::platform::host {
class Scene;
}

namespace kelvo_game_logic {
class NetworkKelvo;
}

namespace kelvo_ui {

class IRoomRowsLobby {
public:
    virtual ~IRoomRowsLobby() = default;

    // The match controller of the current room, or none. Same signature as ITableMatchMaking's, so one
    // override serves both.
    virtual kelvo_game_logic::NetworkKelvo* networkKelvo() = 0;

    // Asked of the rooms service at the moment of the call.
    virtual bool IsMasterClient() const = 0;
    // The local rooms-service player's actor number, or none without a local player.
    virtual std::optional<int> LocalActorNumber() const = 0;
    // The local rooms-service player's nickname, or none.
    virtual std::optional<std::string> LocalNickname() const = 0;
    // The name of the room the client is in, or none outside a room.
    virtual std::optional<std::string> CurrentRoomName() const = 0;

    // Lobby rows.
    virtual void JoinRoom(const std::string& roomName) = 0;
    virtual void JoinOrCreatePersistentRoom(const std::string& roomName) = 0;
    // The new-table row: a room under the nickname, validated by the settings panel's rules.
    virtual void CreateRoomWithDefaults() = 0;
    // Opens the room settings panel for a creation.
    virtual void ShowRoomSettings() = 0;

    // The master's bot-lock hold: toggles the seat's lock through the match controller and, when it
    // changed, keeps the room's openness for joining in step with the seats. False when refused.
    virtual bool ToggleBotLockStatus(int logicalPlayerId) = 0;

    // Seat rows of a non-master: requests to the master.
    virtual void SendPendingSeatSwapRequest(int logicalPlayerId) = 0;
    virtual void SendAssignmentRequest(int logicalPlayerId) = 0;
};

// The scene's lobby object: the first active component implementing IRoomRowsLobby, or none.
IRoomRowsLobby* FindRoomRowsLobby(kelvo::platform::host::Scene& scene);

}  // namespace kelvo_ui
