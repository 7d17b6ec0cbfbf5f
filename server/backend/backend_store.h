// BackendStore: the telemetry backend's SQLite file: round checkpoints (one row per account, runtime
// session, game, round and partial flag, replaced by a retried post) and app-log lines (in arrival order,
// filed under the ticket's account), and what each account and each client address has stored, per minute
// of the last hour and in all. A write over a quota is refused whole; nothing stored is ever removed to make
// room. Thread-safe: one connection under one lock; bound parameters only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/accounts/sqlite_database.h"

namespace kelvo::server::backend {

struct StoredCheckpoint {
    std::string Account;
    std::string RuntimeSessionId;
    std::string GameId;
    int64_t RoundId = 0;
    bool IsPartial = false;
    std::string Body;
};

// Bytes that one account, and one client address, may store in any hour and in all. A stored row counts
// its texts plus RowOverheadBytes, so that many empty lines cost as much as their rows do.
struct StorageQuota {
    int64_t AccountBytesPerHour = 32LL << 20;
    int64_t AccountBytesInAll = 512LL << 20;
    int64_t ClientBytesPerHour = 64LL << 20;
    int64_t ClientBytesInAll = 1LL << 30;
};

// Why a write was refused: over an hourly quota (RetryAfterMs: when it would fit), or over a quota in all
// (RetryAfterMs none: it never will).
struct QuotaRefusal {
    std::optional<int64_t> RetryAfterMs;
};

struct StoredLogLine {
    std::string Account;
    std::string SessionId;
    std::string Username;
    std::string Line;
};

class BackendStore {
public:
    static constexpr int64_t SchemaVersion = 2;
    static constexpr int64_t RowOverheadBytes = 64;

    // Creates the file (0600, WAL) and the schema when needed; a file of schema 1 gets the usage tables, its
    // accounts charged with what they already store.
    explicit BackendStore(const std::filesystem::path& file, StorageQuota quota = {}, int busyTimeoutMs = 5000);

    // Each stores and charges the account and the client address, or, over a quota, changes nothing.
    std::optional<QuotaRefusal> UpsertCheckpoint(const StoredCheckpoint& checkpoint, const std::string& client,
                                                 int64_t nowMs);
    std::optional<QuotaRefusal> AppendLogLines(const std::string& account, const std::string& client,
                                               const std::string& sessionId, const std::string& username,
                                               const std::vector<std::string>& lines, int64_t nowMs);
    // Rows changed.
    int RenameLogUser(const std::string& account, const std::string& sessionId, const std::string& oldName,
                      const std::string& newName);

    // For tests and operators on the machine; no endpoint serves these.
    std::vector<StoredCheckpoint> Checkpoints();
    std::vector<StoredLogLine> LogLines();

private:
    // Inside the caller's transaction.
    std::optional<QuotaRefusal> Admit(const std::string& subject, int64_t bytes, int64_t perHour, int64_t inAll,
                                      int64_t nowMs);
    void Charge(const std::string& subject, int64_t bytes, int64_t nowMs);
    std::optional<QuotaRefusal> WriteCharged(const std::string& account, const std::string& client, int64_t bytes,
                                             int64_t nowMs, const std::function<void()>& write);

    StorageQuota quota_;
    std::mutex mutex_;
    accounts::SqliteDatabase db_;
};

}  // namespace kelvo::server::backend
