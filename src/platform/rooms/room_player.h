// One member of a room as every member sees it: its actor number, nickname, account id and player
// properties, and whether it is the master client or this client's own player.
#pragma once

#include <string>

#include "platform/rooms/room_value.h"

namespace kelvo::platform {

struct RoomPlayer {
    int ActorNumber = 0;
    std::string NickName;
    // The account id the member signed in with; its "PlayFabId" property always holds the same.
    std::string UserId;
    RoomTable CustomProperties;
    bool IsMasterClient = false;
    bool IsLocal = false;
};

}  // namespace kelvo::platform
