// Whether a bot seat may be taken by a human: a locked bot keeps its seat and counts as occupied in the lobby.
#pragma once

#include <string>

namespace kelvo_game_logic {

enum class BotStatus : int {
    Unlocked = 0,
    Locked = 1,
};

inline std::string ToString(BotStatus status) {
    switch (status) {
        case BotStatus::Unlocked: return "Unlocked";
        case BotStatus::Locked: return "Locked";
    }
    return std::to_string(static_cast<int>(status));
}

}  // namespace kelvo_game_logic
