// AuthRuntime: the process-wide holder of the account front (Service), of the account service client it
// talks through (ServiceClient: the log-off and the backend read it) and of the signed-in account (State,
// verified accounts only). Main-thread use; the data sits in one context that tests reset.
#pragma once

#include <memory>
#include <optional>

#include "app/auth/auth_state.h"
#include "app/auth/i_auth_service.h"
#include "platform/accounts/i_account_service_client.h"

namespace kelvo_ui::Auth {

class AuthRuntime {
public:
    static std::shared_ptr<IAuthService> Service();
    static void SetService(std::shared_ptr<IAuthService> service);

    static std::shared_ptr<kelvo::platform::accounts::IAccountServiceClient> ServiceClient();
    static void SetServiceClient(std::shared_ptr<kelvo::platform::accounts::IAccountServiceClient> client);

    static const std::optional<AuthState>& State();
    static void SetState(std::optional<AuthState> state);

    // Nobody signed in, no front and no client.
    static void Reset();
};

}  // namespace kelvo_ui::Auth
