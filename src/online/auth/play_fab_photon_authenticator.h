// PlayFabPhotonAuthenticator: hands the signed-in account to the rooms-service client as its custom
// authentication values: "username" = the account id and "token" = the rooms token the account service
// issued. An account without a token goes with an empty token, which the rooms service refuses as an
// authentication failure that the lobby reports.
#pragma once

#include <optional>

#include "online/auth/auth_state.h"
#include "platform/rooms/i_rooms_service_client.h"
#include "platform/rooms/rooms_auth_values.h"

namespace kelvo_ui::Auth {

class PlayFabPhotonAuthenticator {
public:
    // None for an absent account.
    static std::optional<kelvo::platform::RoomsAuthValues> BuildAuthValues(const std::optional<AuthState>& auth);
    // Installs the values on the client, replacing earlier ones; an absent account changes nothing.
    static void ApplyAuthentication(const std::optional<AuthState>& auth, kelvo::platform::IRoomsServiceClient& client);
};

}  // namespace kelvo_ui::Auth
