// PlayFabAuthService: the account front: silent sign-in with the device's id, e-mail sign-in with retries on
// transport errors and three best-effort follow-up steps (display name, device link, rooms token), account
// registration, the verification and password-reset mails, and the version check. Each request goes
// through the account service client; every failure the service reports becomes a PlayFabAuthException.
// It keeps no state of its own but the rooms application id; the device id lives in the preferences.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/auth/i_auth_service.h"
#include "online/auth/play_fab_auth_exception.h"
#include "platform/accounts/i_account_service_client.h"

namespace kelvo_ui::Auth {

struct PlayFabAuthServiceOptions {
    // The recovery mail's template at the service.
    std::string EmailTemplateId;
    // The platform's device identifier; absent, blank or "n/a" when it has none. Default: the build's.
    std::function<std::optional<std::string>()> DeviceUniqueIdentifier;
};

class PlayFabAuthService final : public IAuthService {
public:
    static constexpr int FollowUpTimeoutMs = 10000;
    static constexpr int MaxLoginAttempts = 3;
    static constexpr int TransportErrorWaitMs = 3000;
    static constexpr const char* MinimumBuildNumberKey = "MinimumBuildNumber";

    // An absent photonAppId raises an argument-null error naming "photonAppId".
    PlayFabAuthService(std::optional<std::string> photonAppId,
                       std::shared_ptr<kelvo::platform::accounts::IAccountServiceClient> client,
                       PlayFabAuthServiceOptions options = {});

    Task<AuthState> LoginAsync(std::optional<std::string> preferredDisplayName,
                               CancellationToken cancellationToken = {}) override;
    Task<AuthState> RegisterWithEmailAsync(std::string email, std::string password, std::string displayName,
                                           CancellationToken cancellationToken = {}) override;
    Task<AuthState> LoginWithEmailAsync(std::string email, std::string password,
                                        std::optional<std::string> preferredDisplayName,
                                        CancellationToken cancellationToken = {}) override;
    Task<std::optional<AuthState>> SilentLoginWithDeviceAsync(CancellationToken cancellationToken = {}) override;
    Task<bool> SendPasswordResetEmailAsync(std::string email, CancellationToken cancellationToken = {}) override;
    Task<bool> ResendEmailVerificationAsync(std::optional<std::string> email,
                                            CancellationToken cancellationToken = {}) override;
    Task<VersionCheckResult> CheckVersionAsync(CancellationToken cancellationToken = {}) override;

    kelvo::platform::accounts::IAccountServiceClient& ServiceClient() const { return *client_; }

    // The transport-error rule and the failure conversion, for tests and the presentation of failures.
    static bool IsTransportError(const kelvo::platform::accounts::AccountServiceError& error);
    static PlayFabAuthException ToAuthException(const kelvo::platform::accounts::AccountServiceError& error);

private:
    using LoginResult = kelvo::platform::accounts::LoginResult;

    // One request each.
    Task<LoginResult> LoginWithCustomIdAsync(std::string customId, CancellationToken cancellationToken, bool createAccount);
    Task<LoginResult> LoginEmailAsync(std::string email, std::string password, CancellationToken cancellationToken);
    Task<LoginResult> LoginEmailAttemptAsync(std::string email, std::string password, CancellationToken cancellationToken,
                                             int attempt, std::shared_ptr<bool> transportFlag);
    Task<kelvo::platform::accounts::RegisterPlayFabUserResult> RegisterEmailAsync(std::string email, std::string password,
                                                                                  std::string displayName,
                                                                                  CancellationToken cancellationToken);
    Task<void> UpdateDisplayNameAsync(std::string displayName, CancellationToken cancellationToken);
    Task<std::optional<std::string>> GetPhotonTokenAsync(std::string photonAppId, CancellationToken cancellationToken);
    Task<kelvo::platform::accounts::GetAccountInfoResult> GetAccountInfoAsync(CancellationToken cancellationToken);
    Task<void> LinkCustomIdAsync(std::string customId, bool forceLink, CancellationToken cancellationToken);
    Task<void> AddOrUpdateContactEmailAsync(std::string email, CancellationToken cancellationToken);
    Task<void> SendPasswordResetEmailInternalAsync(std::string email, CancellationToken cancellationToken);
    Task<std::optional<std::map<std::string, std::string>>> GetTitleDataAsync(std::vector<std::string> keys,
                                                                              CancellationToken cancellationToken);

    Task<void> EnsureCustomIdLinkedAsync(CancellationToken cancellationToken, bool forceReplace);
    std::optional<std::string> TryGetStoredDeviceId() const;
    std::string EnsureDeviceId();

    std::string photonAppId_;
    std::shared_ptr<kelvo::platform::accounts::IAccountServiceClient> client_;
    PlayFabAuthServiceOptions options_;
};

}  // namespace kelvo_ui::Auth
