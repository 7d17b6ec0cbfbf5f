// IAuthService: the account front as the rest of the app reaches it: seven asynchronous operations, each
// resuming on the main thread and taking a cancellation token last (every caller in the app passes none).
#pragma once

#include <optional>
#include <string>

#include "online/auth/auth_state.h"
#include "online/auth/version_check_result.h"
#include "platform/tasks/cancellation_token.h"
#include "platform/tasks/task.h"

namespace kelvo_ui::Auth {

using kelvo::platform::CancellationToken;
using kelvo::platform::Task;

class IAuthService {
public:
    virtual ~IAuthService() = default;

    // Device sign-in that creates the account when the device id is new. No screen calls it.
    virtual Task<AuthState> LoginAsync(std::optional<std::string> preferredDisplayName,
                                       CancellationToken cancellationToken = {}) = 0;
    virtual Task<AuthState> RegisterWithEmailAsync(std::string email, std::string password, std::string displayName,
                                                   CancellationToken cancellationToken = {}) = 0;
    virtual Task<AuthState> LoginWithEmailAsync(std::string email, std::string password,
                                                std::optional<std::string> preferredDisplayName,
                                                CancellationToken cancellationToken = {}) = 0;
    // None when this device has no id or the service does not know it.
    virtual Task<std::optional<AuthState>> SilentLoginWithDeviceAsync(CancellationToken cancellationToken = {}) = 0;
    virtual Task<bool> SendPasswordResetEmailAsync(std::string email, CancellationToken cancellationToken = {}) = 0;
    virtual Task<bool> ResendEmailVerificationAsync(std::optional<std::string> email,
                                                    CancellationToken cancellationToken = {}) = 0;
    virtual Task<VersionCheckResult> CheckVersionAsync(CancellationToken cancellationToken = {}) = 0;
};

}  // namespace kelvo_ui::Auth
