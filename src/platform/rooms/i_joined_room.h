// The room a client sits in, as the lobby sees it: beyond what the game reads and writes, its flags and
// size, the keys listed in the lobby, and the flags the master sets before it leaves.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/rooms/i_rooms_client.h"
#include "platform/rooms/room_player.h"

namespace kelvo::platform {

class IJoinedRoom : public IRoom {
public:
    virtual bool IsOpen() const = 0;
    virtual bool IsVisible() const = 0;
    virtual int MaxPlayers() const = 0;
    virtual int PlayerCount() const = 0;
    virtual const std::vector<std::string>& PropertiesListedInLobby() const = 0;
    // Master client only; false when the service refused.
    virtual bool SetIsOpen(bool open) = 0;
    virtual bool SetIsVisible(bool visible) = 0;
};

}  // namespace kelvo::platform
