// LobbySceneBuilder: the lobby's screen built in code into a given scene: one canvas with the lobby page
// (the room list and its row template) and the room page (the seat rows' area and template, the room's
// name, the master's start and new-game buttons), the room settings panel, and the MatchMaking object
// wired to all of them. The program adds it beside the table; tests build one per simulated client.
#pragma once

#include <string>

#include "presentation/messages/connection_status_manager.h"
#include "online/i_lobby_navigation.h"
#include "platform/accounts/account_service_defaults.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/rooms/i_rooms_service_client.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"

namespace kelvo_ui {

class GameManager;
class MatchMaking;
class RoomSettingsController;

struct LobbySceneOptions {
    // None: the installed client (RoomsClientLocator) at the moment the lobby needs it.
    kelvo::platform::IRoomsServiceClient* roomsClient = nullptr;
    // The application id the account service issues rooms tokens for (the app's configuration).
    std::string applicationId = kelvo::platform::accounts::DefaultRoomsApplicationId;
    // The app's status banner, or none.
    ConnectionStatusManager* banner = nullptr;
    ILobbyNavigation* navigation = nullptr;
    // Without a panel the new-table row creates at once with the defaults.
    bool withSettingsPanel = true;
    // The table controller of the scene, or none: when given, the lobby and the table are wired to each
    // other (the table's lobby, the lobby's table, the canvas the table hides and shows).
    GameManager* table = nullptr;
};

// What was built, for the program's wiring and for tests.
struct LobbyScene {
    MatchMaking* matchMaking = nullptr;
    kelvo::platform::host::GameObject* matchMakingCanvas = nullptr;
    kelvo::platform::host::GameObject* lobbyCanvas = nullptr;
    kelvo::platform::host::GameObject* roomCanvas = nullptr;
    kelvo::platform::host::GameObject* roomsList = nullptr;
    kelvo::platform::host::GameObject* playersInRoomList = nullptr;
    kelvo::platform::host::GameObject* masterRoomControls = nullptr;
    kelvo::platform::ui::Button* startButton = nullptr;
    kelvo::platform::ui::Button* newGameButton = nullptr;
    kelvo::platform::ui::Text* roomNameText = nullptr;
    RoomSettingsController* settingsPanel = nullptr;
};

class ScreenFit;

class LobbySceneBuilder {
public:
    // The lobby's canvases scale by the largest factor at which this much of their units fits the window:
    // one and a half times the menus' units, so a 1280 x 720 window shows the lobby's 1920 x 1080.
    static constexpr float LandscapeContentWidth = 1320;
    static constexpr float LandscapeContentHeight = 1080;
    static constexpr float PortraitContentWidth = 960;
    static constexpr float PortraitContentHeight = 1440;

    // Gives a canvas (with a scaler) the lobby's units, fitted to the window, with its texts readable.
    static void FitToLobbyUnits(ScreenFit& fit);

    // The lobby's canvas starts hidden: the lobby shows it once connected.
    static LobbyScene Build(kelvo::platform::host::Scene& scene, const LobbySceneOptions& options);
};

}  // namespace kelvo_ui
