// What seating a joining player came to; the lobby chooses its message and view from it.
#pragma once

#include <string>

namespace kelvo_game_logic {

enum class AddPlayerResult : int {
    AlreadyAssigned = 0,
    Reclaimed = 1,
    AddedAsPending = 2,
    AssignedDirectly = 3,
    NoSeatAvailable = 4,
};

inline std::string ToString(AddPlayerResult result) {
    switch (result) {
        case AddPlayerResult::AlreadyAssigned: return "AlreadyAssigned";
        case AddPlayerResult::Reclaimed: return "Reclaimed";
        case AddPlayerResult::AddedAsPending: return "AddedAsPending";
        case AddPlayerResult::AssignedDirectly: return "AssignedDirectly";
        case AddPlayerResult::NoSeatAvailable: return "NoSeatAvailable";
    }
    return std::to_string(static_cast<int>(result));
}

}  // namespace kelvo_game_logic
