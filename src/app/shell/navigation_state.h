// Where the app's navigation stands: the menus, the lobby, a room, or a table local or online.
#pragma once

#include <string>

namespace kelvo_ui {

enum class NavigationState { MainMenu = 0, Lobby = 1, MatchMaking = 2, LocalGame = 3, OnlineGame = 4 };

inline bool IsGameState(NavigationState state) {
    return state == NavigationState::LocalGame || state == NavigationState::OnlineGame;
}

}  // namespace kelvo_ui
