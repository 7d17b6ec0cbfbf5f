// Where a rooms-service client stands: signing in, on the master server, in the lobby, in a room, or on
// its way between them. The lobby logs it and tests it before asking for anything.
#pragma once

#include <string>

namespace kelvo::platform {

enum class RoomsClientState {
    Disconnected,
    // Sign-in sent; the answer arrives with the next servicing.
    Authenticating,
    ConnectedToMaster,
    JoiningLobby,
    JoinedLobby,
    // A create, join or join-or-create is under way.
    Joining,
    Joined,
    Leaving,
    Disconnecting,
};

std::string ToString(RoomsClientState state);

}  // namespace kelvo::platform
