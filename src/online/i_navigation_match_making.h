// The online lobby as the app's navigation reaches it: whether the rooms-service client is connected, ready
// and in a room, and the two ways of leaving (the room alone, or the service). The lobby implements it; the
// navigation holds it as a scene reference that may be missing, and skips each use when it is.
#pragma once

namespace kelvo_ui {

class INavigationMatchMaking {
public:
    virtual ~INavigationMatchMaking() = default;
    virtual bool IsConnected() const = 0;
    // Connected and able to take operations (in the lobby or in a room).
    virtual bool IsConnectedAndReady() const = 0;
    virtual bool InRoom() const = 0;
    virtual void DisconnectIntentionally() = 0;
    // Leaves the room and stays connected; the lobby later reports the lobby.
    virtual void QuitGameAndLeaveRoom() = 0;
};

}  // namespace kelvo_ui
