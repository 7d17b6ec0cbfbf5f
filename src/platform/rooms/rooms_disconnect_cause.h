// Why a client's connection to the rooms service ended, as its disconnect callback reports it. The lobby
// picks the message it shows from this.
#pragma once

#include <string>

namespace kelvo::platform {

enum class RoomsDisconnectCause {
    None,
    // The client asked to disconnect.
    DisconnectByClientLogic,
    // The service ended the connection on purpose: the room's master client closed it.
    DisconnectByServerLogic,
    DisconnectByServerReasonUnknown,
    ExceptionOnConnect,
    Exception,
    ServerTimeout,
    ClientTimeout,
    // Sign-in refused before any custom check ran: wrong application id, missing or empty values.
    InvalidAuthentication,
    // The verifier refused the account id and token.
    CustomAuthenticationFailed,
    // The verifier knew the token but it no longer holds.
    AuthenticationTicketExpired,
    MaxCcuReached,
    InvalidRegion,
};

std::string ToString(RoomsDisconnectCause cause);

}  // namespace kelvo::platform
