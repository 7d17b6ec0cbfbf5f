// Makes the session of a game mode, initialised.
#pragma once

#include <memory>

#include "table/game_mode.h"
#include "table/i_game_session.h"

namespace kelvo_ui {

class GameManager;

class GameSessionFactory {
public:
    // Raises ArgumentException "Unknown game mode: {0}" for a value that is no mode.
    static std::unique_ptr<IGameSession> CreateSession(GameMode mode, GameManager& gameManager);
};

}  // namespace kelvo_ui
