// The online lobby as the table reaches it: the room's match controller, the rooms-service client's start,
// service and end, whether it is in a room or connected, the room's turn-timer length and probation timers.
// It extends the match controller's view of the lobby, so one lobby object serves both; the lobby installs
// itself with TableMatchMakingLocator.
#pragma once

#include "match/i_match_making.h"

namespace kelvo_game_logic {
class NetworkKelvo;
}

namespace kelvo_ui {

class GameManager;

class ITableMatchMaking : public kelvo_game_logic::IMatchMaking {
public:
    // The match controller of the current room, or none; it belongs to the lobby.
    virtual kelvo_game_logic::NetworkKelvo* networkKelvo() = 0;
    virtual GameManager* gameManager() = 0;
    virtual void SetGameManager(GameManager* gameManager) = 0;

    // Connects to the rooms service (sign-in, lobby, then a room).
    virtual void StartClient() = 0;
    // Called every frame of an online game.
    virtual void ServiceClient() = 0;
    // Leaves the room and stays connected; disposes the room's match controller.
    virtual void QuitGameAndLeaveRoom() = 0;
    virtual void DisconnectIntentionally() = 0;
    // Leaves the current room (a master whose turn ran out).
    virtual void LeaveRoom() = 0;
    virtual bool InRoom() const = 0;
    virtual bool IsConnected() const = 0;
    // The room's "TurnTimerSeconds" (60 without a room or property).
    virtual int GetTurnTimerSeconds() const = 0;
    // The seat's 60 second probation.
    virtual void StartProbationTimer(int logicalPlayerId) = 0;
};

}  // namespace kelvo_ui
