// The room a client sits in, as the lobby sees it: beyond the properties the game reads and writes, its
// name, flags, members and master client, and the flags the master sets before it leaves.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/rooms/i_rooms_client.h"
#include "platform/rooms/room_player.h"

namespace kelvo::platform {

class IJoinedRoom : public IRoom {
public:
    virtual const std::string& Name() const = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsVisible() const = 0;
    virtual int MaxPlayers() const = 0;
    virtual int PlayerCount() const = 0;
    // The master client as this client knows it from the callbacks delivered so far.
    virtual int MasterClientId() const = 0;
    // By actor number.
    virtual const std::map<int, RoomPlayer>& Players() const = 0;
    // Null when no such member is in the room.
    virtual const RoomPlayer* GetPlayer(int actorNumber) const = 0;
    virtual const std::vector<std::string>& PropertiesListedInLobby() const = 0;
    // Master client only; false when the service refused.
    virtual bool SetIsOpen(bool open) = 0;
    virtual bool SetIsVisible(bool visible) = 0;
};

}  // namespace kelvo::platform
