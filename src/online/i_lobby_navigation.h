// The app's navigation as the online lobby reaches it: told when the client entered the lobby or a room,
// when the online table is shown, and asked to go back to the main menu after a time-out, a disconnect or
// an error. The navigation controller implements it; the lobby holds it as a scene reference that may be
// missing.
#pragma once

namespace kelvo_ui {

class ILobbyNavigation {
public:
    virtual ~ILobbyNavigation() = default;
    virtual void OnEnteredLobby() = 0;
    virtual void OnEnteredRoom() = 0;
    virtual void OnOnlineGameStarted() = 0;
    virtual void ReturnToMainMenu() = 0;
};

}  // namespace kelvo_ui
