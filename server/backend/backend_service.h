// BackendService: our stand-in for the app's telemetry backend under /api/: round checkpoints, app-log
// batches and their rename, the display-name check and the caller's address. The HTTP layer only carries
// bytes here, so every rule (method, content type, body bound, ticket, shape, throttling, storage quotas)
// lives in this type. The request path is the client's text: it reaches the log only escaped.
// Nothing stored is ever served back: the rows hold e-mail addresses and hands.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/time.h"
#include "server/accounts/i_account_directory.h"
#include "server/accounts/rate_limiter.h"
#include "server/backend/backend_store.h"

namespace kelvo::server::backend {

struct BackendRequest {
    std::string Method;
    std::string Path;
    std::string ContentType;
    // The connection's peer address (never a forwarded header).
    std::string Client;
    std::optional<std::string> Ticket;
    std::string Body;
};

struct BackendAnswer {
    int Status = 200;
    std::string Body;
    std::optional<int> RetryAfterSeconds;
};

struct BackendServiceOptions {
    // Holds backend.sqlite3.
    std::filesystem::path DataFolder;
    // None: the system clock.
    const platform::IClock* Clock = nullptr;
    // Display-name checks admitted per client address and minute.
    accounts::RateLimit NameChecksPerClient{30, 60};
    // What one account and one client address may store (app-log lines and checkpoints); beyond it a post
    // is refused with 429.
    StorageQuota Storage;
};

class BackendService {
public:
    static constexpr const char* Prefix = "/api/";
    static constexpr size_t MaxAppLogsBody = 1024 * 1024;
    static constexpr size_t MaxBody = 256 * 1024;
    static constexpr const char* SessionTicketHeader = "X-PlayFab-SessionTicket";

    BackendService(BackendServiceOptions options, accounts::IAccountDirectory& directory);

    BackendAnswer Handle(const BackendRequest& request);
    // A refusal the HTTP layer makes before the request reaches Handle (413 before the body is read, 404).
    BackendAnswer Refuse(int status, const std::string& path);
    // The body bound of a path.
    static size_t BodyBound(std::string_view path);

    BackendStore& Store() { return store_; }

private:
    BackendAnswer Route(const BackendRequest& request, std::string& account);
    BackendAnswer RoundCheckpoint(const std::string& account, const std::string& client, const std::string& body);
    BackendAnswer AppLogs(const std::string& account, const std::string& client, const std::string& body);
    BackendAnswer Rename(const std::string& account, const std::string& body);
    BackendAnswer CheckDisplayName(const std::string& client, const std::string& body);
    int64_t NowMs() const;

    std::unique_ptr<platform::IClock> ownClock_;
    const platform::IClock& clock_;
    accounts::IAccountDirectory& directory_;
    accounts::RateLimit nameChecks_;
    accounts::RateLimiter limiter_;
    BackendStore store_;
};

}  // namespace kelvo::server::backend
