// BackendStore: the telemetry backend's SQLite file: round checkpoints (one row per account, runtime
// session, game, round and partial flag, replaced by a retried post) and app-log lines (in arrival order,
// filed under the ticket's account). Thread-safe: one connection under one lock; bound parameters only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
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

struct StoredLogLine {
    std::string Account;
    std::string SessionId;
    std::string Username;
    std::string Line;
};

class BackendStore {
public:
    static constexpr int64_t SchemaVersion = 1;

    // Creates the file (0600, WAL) and the schema when needed.
    explicit BackendStore(const std::filesystem::path& file, int busyTimeoutMs = 5000);

    void UpsertCheckpoint(const StoredCheckpoint& checkpoint, int64_t nowMs);
    void AppendLogLines(const std::string& account, const std::string& sessionId, const std::string& username,
                        const std::vector<std::string>& lines, int64_t nowMs);
    // Rows changed.
    int RenameLogUser(const std::string& account, const std::string& sessionId, const std::string& oldName,
                      const std::string& newName);

    // For tests and operators on the machine; no endpoint serves these.
    std::vector<StoredCheckpoint> Checkpoints();
    std::vector<StoredLogLine> LogLines();

private:
    std::mutex mutex_;
    accounts::SqliteDatabase db_;
};

}  // namespace kelvo::server::backend
