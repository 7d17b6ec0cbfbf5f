// Whether the table waits, plays or is paused; the snapshot text carries its number.
#pragma once

#include <string>

namespace kelvo_game_logic {

enum class GameLifecycleState : int {
    WaitingInRoom = 0,
    GameInProgress = 1,
    GamePaused = 2,
};

inline std::string ToString(GameLifecycleState state) {
    switch (state) {
        case GameLifecycleState::WaitingInRoom: return "WaitingInRoom";
        case GameLifecycleState::GameInProgress: return "GameInProgress";
        case GameLifecycleState::GamePaused: return "GamePaused";
    }
    return std::to_string(static_cast<int>(state));
}

}  // namespace kelvo_game_logic
