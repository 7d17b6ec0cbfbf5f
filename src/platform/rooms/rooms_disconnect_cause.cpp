// Names of the disconnect causes, for log lines.
#include "platform/rooms/rooms_disconnect_cause.h"

namespace kelvo::platform {

// Turns a disconnect cause into its enumerator's spelling through a plain switch that keeps no
// state.
std::string ToString(RoomsDisconnectCause cause) {
    switch (cause) {
        // A Disconnected message starts out with this cause, so "None" in a log means that none
        // was set, which differs from the "Unknown" below.
        case RoomsDisconnectCause::None: return "None";
        case RoomsDisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
        case RoomsDisconnectCause::DisconnectByServerLogic: return "DisconnectByServerLogic";
        case RoomsDisconnectCause::DisconnectByServerReasonUnknown: return "DisconnectByServerReasonUnknown";
        case RoomsDisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
        case RoomsDisconnectCause::Exception: return "Exception";
        case RoomsDisconnectCause::ServerTimeout: return "ServerTimeout";
        case RoomsDisconnectCause::ClientTimeout: return "ClientTimeout";
        case RoomsDisconnectCause::InvalidAuthentication: return "InvalidAuthentication";
        case RoomsDisconnectCause::CustomAuthenticationFailed: return "CustomAuthenticationFailed";
        case RoomsDisconnectCause::AuthenticationTicketExpired: return "AuthenticationTicketExpired";
        case RoomsDisconnectCause::MaxCcuReached: return "MaxCcuReached";
        case RoomsDisconnectCause::InvalidRegion: return "InvalidRegion";
    }
    // The thirteen named causes have returned by now, so this answers for a number cast to the
    // enum that matches none of them. A cause added to the enum without a case above would also
    // end up here.
    return "Unknown";
}

}  // namespace kelvo::platform
