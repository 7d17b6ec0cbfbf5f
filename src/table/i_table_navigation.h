// The app's navigation as the table reaches it: told when a game has started, and asked to go back to the
// main menu when a local match has ended. The app's navigation controller implements it.
#pragma once

#include "table/game_mode.h"

namespace kelvo_ui {

class ITableNavigation {
public:
    virtual ~ITableNavigation() = default;
    virtual void OnGameStarted(GameMode mode) = 0;
    virtual void EndLocalGameAndReturnToMenu() = 0;
};

}  // namespace kelvo_ui
