// One room as the lobby lists it: its name, flags, head count and the properties the room lists in the
// lobby. After the full list, each update names only the rooms that changed; a room that went away (or
// was hidden) comes once more with RemovedFromList set.
#pragma once

#include <string>

#include "platform/rooms/room_value.h"

namespace kelvo::platform {

struct RoomInfo {
    std::string Name;
    bool IsOpen = true;
    bool IsVisible = true;
    bool RemovedFromList = false;
    int PlayerCount = 0;
    int MaxPlayers = 0;
    // Only the keys the room lists in the lobby, and only those it holds.
    RoomTable CustomProperties;
};

}  // namespace kelvo::platform
