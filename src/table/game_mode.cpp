// Names of the game modes.
#include "table/game_mode.h"

namespace kelvo_ui {

std::string ToString(GameMode mode) {
    switch (mode) {
        case GameMode::Local: return "Local";
        case GameMode::Online: return "Online";
    }
    return std::to_string(static_cast<int32_t>(mode));
}

}  // namespace kelvo_ui
