// AuthRuntime: the process-wide holder of the account front (Service) and of the signed-in account (State,
// verified accounts only). Main-thread use; the data sits in one context that tests reset. The account
// service client the front talks through is the platform's (AccountServiceClientLocator).
#pragma once

#include <memory>
#include <optional>

#include "online/auth/auth_state.h"
#include "online/auth/i_auth_service.h"

namespace kelvo_ui::Auth {

class AuthRuntime {
public:
    static std::shared_ptr<IAuthService> Service();
    static void SetService(std::shared_ptr<IAuthService> service);

    static const std::optional<AuthState>& State();
    static void SetState(std::optional<AuthState> state);

    // Nobody signed in and no front.
    static void Reset();
};

}  // namespace kelvo_ui::Auth
