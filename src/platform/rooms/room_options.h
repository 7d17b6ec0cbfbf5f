// What a room is created with. The service keeps no absent player and no empty room alive (a leaver is
// gone at once, an empty room is deleted): time-to-live 0 for both is the only one offered, so there is
// none to set, and the lobby's step that sets both to 0 has nothing to send.
#pragma once

#include <string>
#include <vector>

#include "platform/rooms/room_value.h"

namespace kelvo::platform {

struct RoomOptions {
    static constexpr int MaxPlayersLimit = 4;

    bool IsVisible = true;
    bool IsOpen = true;
    // 1 to MaxPlayersLimit; other values make the creation fail.
    int MaxPlayers = MaxPlayersLimit;
    RoomTable CustomRoomProperties;
    // The keys of the room's properties that the lobby lists, in the order given.
    std::vector<std::string> CustomRoomPropertiesForLobby;
};

}  // namespace kelvo::platform
