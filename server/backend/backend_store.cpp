// BackendStore: the telemetry backend's SQLite file.
#include "server/backend/backend_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::server::backend {

using accounts::SqliteDatabase;
using accounts::StorageException;

namespace {

std::filesystem::path PrepareFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StorageException(SQLITE_CANTOPEN, "the backend database could not be created");
    ::fchmod(fd, 0600);
    ::close(fd);
    return file;
}

constexpr const char* Schema = R"sql(
CREATE TABLE checkpoints(
  account_id TEXT NOT NULL,
  runtime_session_id TEXT NOT NULL,
  game_id TEXT NOT NULL,
  round_id INTEGER NOT NULL,
  is_partial INTEGER NOT NULL,
  body TEXT NOT NULL,
  received_ms INTEGER NOT NULL,
  PRIMARY KEY(account_id, runtime_session_id, game_id, round_id, is_partial)
);
CREATE TABLE app_log_lines(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id TEXT NOT NULL,
  session_id TEXT NOT NULL,
  username TEXT NOT NULL,
  line TEXT NOT NULL,
  received_ms INTEGER NOT NULL
);
CREATE INDEX app_log_lines_session ON app_log_lines(account_id, session_id);
)sql";

}  // namespace

BackendStore::BackendStore(const std::filesystem::path& file, int busyTimeoutMs) : db_(PrepareFile(file), busyTimeoutMs) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    const int64_t version = db_.UserVersion();
    if (version == 0) {
        db_.Execute(Schema);
        db_.SetUserVersion(SchemaVersion);
    } else if (version != SchemaVersion) {
        throw StorageException(SQLITE_MISMATCH, "the backend database has an unknown schema version");
    }
    tx.Commit();
}

void BackendStore::UpsertCheckpoint(const StoredCheckpoint& c, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    db_.Prepare(
           "INSERT INTO checkpoints(account_id, runtime_session_id, game_id, round_id, is_partial, body, received_ms) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
           "ON CONFLICT(account_id, runtime_session_id, game_id, round_id, is_partial) "
           "DO UPDATE SET body = excluded.body, received_ms = excluded.received_ms")
        .Bind(1, c.Account)
        .Bind(2, c.RuntimeSessionId)
        .Bind(3, c.GameId)
        .Bind(4, c.RoundId)
        .Bind(5, int64_t{c.IsPartial ? 1 : 0})
        .Bind(6, c.Body)
        .Bind(7, nowMs)
        .Run();
}

void BackendStore::AppendLogLines(const std::string& account, const std::string& sessionId, const std::string& username,
                                  const std::vector<std::string>& lines, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    for (const auto& line : lines) {
        db_.Prepare("INSERT INTO app_log_lines(account_id, session_id, username, line, received_ms) "
                    "VALUES(?1, ?2, ?3, ?4, ?5)")
            .Bind(1, account)
            .Bind(2, sessionId)
            .Bind(3, username)
            .Bind(4, line)
            .Bind(5, nowMs)
            .Run();
    }
    tx.Commit();
}

int BackendStore::RenameLogUser(const std::string& account, const std::string& sessionId, const std::string& oldName,
                                const std::string& newName) {
    std::lock_guard lock(mutex_);
    return db_
        .Prepare("UPDATE app_log_lines SET username = ?4 WHERE account_id = ?1 AND session_id = ?2 AND username = ?3")
        .Bind(1, account)
        .Bind(2, sessionId)
        .Bind(3, oldName)
        .Bind(4, newName)
        .Run();
}

std::vector<StoredCheckpoint> BackendStore::Checkpoints() {
    std::lock_guard lock(mutex_);
    auto st = db_.Prepare(
        "SELECT account_id, runtime_session_id, game_id, round_id, is_partial, body FROM checkpoints "
        "ORDER BY received_ms, round_id, is_partial");
    std::vector<StoredCheckpoint> rows;
    while (st.Step()) rows.push_back({st.Text(0), st.Text(1), st.Text(2), st.Int(3), st.Int(4) != 0, st.Text(5)});
    return rows;
}

std::vector<StoredLogLine> BackendStore::LogLines() {
    std::lock_guard lock(mutex_);
    auto st = db_.Prepare("SELECT account_id, session_id, username, line FROM app_log_lines ORDER BY id");
    std::vector<StoredLogLine> rows;
    while (st.Step()) rows.push_back({st.Text(0), st.Text(1), st.Text(2), st.Text(3)});
    return rows;
}

}  // namespace kelvo::server::backend
