// Names of the client states, for log lines.
#include "platform/rooms/rooms_client_state.h"

namespace kelvo::platform {

// Maps each client state to its enumerator's spelling, so that a log line reads the same as the
// code.
std::string ToString(RoomsClientState state) {
    switch (state) {
        case RoomsClientState::Disconnected: return "Disconnected";
        case RoomsClientState::Authenticating: return "Authenticating";
        case RoomsClientState::ConnectedToMaster: return "ConnectedToMaster";
        case RoomsClientState::JoiningLobby: return "JoiningLobby";
        case RoomsClientState::JoinedLobby: return "JoinedLobby";
        case RoomsClientState::Joining: return "Joining";
        case RoomsClientState::Joined: return "Joined";
        case RoomsClientState::Leaving: return "Leaving";
        case RoomsClientState::Disconnecting: return "Disconnecting";
    }
    // Reached by a value outside the enumerators, such as a cast integer, since the nine named
    // states have returned above.
    return "Unknown";
}

}  // namespace kelvo::platform
