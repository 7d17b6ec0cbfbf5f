// Why a player was removed from a room; travels as the third element of the kick notice.
#pragma once

#include <string>

namespace kelvo_game_logic {

enum class KickReason : int {
    ManualKick = 0,
    TurnTimeout = 1,
};

inline std::string ToString(KickReason reason) {
    switch (reason) {
        case KickReason::ManualKick: return "ManualKick";
        case KickReason::TurnTimeout: return "TurnTimeout";
    }
    return std::to_string(static_cast<int>(reason));
}

}  // namespace kelvo_game_logic
