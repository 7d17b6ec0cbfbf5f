// AccountService: our own account service. It answers the app's account requests (JSON bodies posted to
// /account/v1/<route>), serves the pages behind the links in its mails, and tells our other services in the
// same process who a ticket or a rooms token belongs to. The HTTP layer only carries bytes to it, so every
// rule (body bound, typed fields, throttling, tickets) lives here.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/time.h"
#include "server/accounts/account_error.h"
#include "server/accounts/account_settings.h"
#include "server/accounts/account_store.h"
#include "server/accounts/i_account_directory.h"
#include "server/accounts/mail_outbox.h"
#include "server/accounts/password_hasher.h"
#include "server/accounts/rate_limiter.h"
#include "server/accounts/secret_keys.h"

namespace kelvo::server::accounts {

// The routes under /account/v1/, one per request of the app's account front.
namespace AccountRoutes {
inline constexpr const char* LoginWithCustomId = "LoginWithCustomID";
inline constexpr const char* LoginWithEmailAddress = "LoginWithEmailAddress";
inline constexpr const char* RegisterUser = "RegisterPlayFabUser";
inline constexpr const char* UpdateDisplayName = "UpdateUserTitleDisplayName";
inline constexpr const char* GetRoomsToken = "GetPhotonAuthenticationToken";
inline constexpr const char* GetAccountInfo = "GetAccountInfo";
inline constexpr const char* LinkCustomId = "LinkCustomID";
inline constexpr const char* AddOrUpdateContactEmail = "AddOrUpdateContactEmail";
inline constexpr const char* SendAccountRecoveryEmail = "SendAccountRecoveryEmail";
inline constexpr const char* GetTitleData = "GetTitleData";
inline constexpr const char* SignOut = "SignOut";
}  // namespace AccountRoutes

struct AccountServiceOptions {
    // Holds accounts.sqlite3, secret.key and outbox/; made 0700 when missing.
    std::filesystem::path DataFolder;
    AccountSettings Settings;
    // None: the system clock. Throttling windows and every expiry read this clock.
    const platform::IClock* Clock = nullptr;
    // None: mails are files in DataFolder/outbox. Must outlive the service.
    IMailWriter* Mail = nullptr;
    // Runs in a hashing slot before each password hash or check (tests hold hashes in flight with it).
    std::function<void()> OnHash;
};

struct AccountAnswer {
    int Status = 200;
    std::string ContentType = "application/json";
    std::string Body;
    std::optional<int> RetryAfterSeconds;
};

class AccountService final : public IAccountDirectory {
public:
    static constexpr size_t MaxBodyBytes = 16 * 1024;
    static constexpr const char* SessionTicketHeader = "X-PlayFab-SessionTicket";

    explicit AccountService(AccountServiceOptions options);
    ~AccountService() override;

    // The service's own address ("http://127.0.0.1:8470"), for links when no public address is set.
    void SetOwnBaseAddress(std::string address);

    // A POST to /account/v1/<route> from the client (the connection's peer address).
    AccountAnswer HandleRequest(std::string_view route, const std::string& client, const std::optional<std::string>& ticket,
                                std::string_view body);
    // A refusal made before the request reached a route (a body over the bound, an unknown path).
    AccountAnswer Refuse(const AccountError& error, std::string_view route, const std::string& client);

    // The link pages (HTML).
    AccountAnswer VerifyPage(std::string_view token);
    AccountAnswer ConfirmAddress(std::string_view token);
    AccountAnswer ResetPage(std::string_view token);
    AccountAnswer ApplyReset(std::string_view token, std::string_view password, std::string_view confirm);

    // IAccountDirectory
    std::optional<std::string> AccountForTicket(std::string_view ticket) override;
    platform::RoomsAuthOutcome CheckRoomsToken(std::string_view accountId, std::string_view token) override;
    bool IsDisplayNameFree(std::string_view displayName) override;
    std::optional<std::string> DisplayNameOf(std::string_view accountId) override;

    const AccountSettings& Settings() const { return settings_; }
    const std::filesystem::path& DataFolder() const { return dataFolder_; }

private:
    struct Call;
    using Handler = nlohmann::json (AccountService::*)(Call&);
    struct Route {
        const char* Name;
        Handler Run;
    };
    static const std::vector<Route>& RouteTable();

    nlohmann::json LoginWithCustomId(Call& call);
    nlohmann::json LoginWithEmail(Call& call);
    nlohmann::json Register(Call& call);
    nlohmann::json UpdateDisplayName(Call& call);
    nlohmann::json GetRoomsToken(Call& call);
    nlohmann::json GetAccountInfo(Call& call);
    nlohmann::json LinkCustomId(Call& call);
    nlohmann::json AddOrUpdateContactEmail(Call& call);
    nlohmann::json SendRecoveryEmail(Call& call);
    nlohmann::json GetTitleData(Call& call);
    nlohmann::json SignOut(Call& call);

    AccountRecord RequireAccount(Call& call);
    // As AccountForTicket, but a storage failure reaches the caller (the request answers it).
    std::optional<std::string> TicketAccount(std::string_view ticket);
    // 429 when any window is full (nothing counts then); else the request counts in every window.
    void Throttle(const RateLimiter::Windows& windows);
    static AccountError TooManyRequests(platform::TimeSpan wait);
    std::string NewTicket(const std::string& accountId);
    nlohmann::json SignInAnswer(const AccountRecord& account, const std::string& ticket, bool newlyCreated,
                                const nlohmann::json& body);
    nlohmann::json AccountInfoJson(const AccountRecord& account, bool withCustomId) const;
    std::string LinkBase() const;
    std::string WriteMail(const std::string& to, const std::string& subject, const std::string& text,
                          bool deliver = true);
    AccountAnswer RefusalAnswer(const AccountError& error, std::string_view route, const std::string& client);
    int64_t NowMs() const;

    std::filesystem::path dataFolder_;
    AccountSettings settings_;
    std::unique_ptr<platform::IClock> ownClock_;
    const platform::IClock& clock_;
    SecretKeys keys_;
    AccountStore store_;
    PasswordHasher hasher_;
    RateLimiter limiter_;
    MailOutbox outbox_;
    IMailWriter& mail_;
    mutable std::mutex baseMutex_;
    std::string ownBase_;
};

}  // namespace kelvo::server::accounts
