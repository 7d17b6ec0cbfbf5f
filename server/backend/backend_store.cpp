// BackendStore: the telemetry backend's SQLite file.
#include "server/backend/backend_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kelvo::server::backend {

using accounts::SqliteDatabase;
using accounts::StorageException;

namespace {

// Runs in the constructor's initializer list, before SQLite opens the path, so the file already
// has its narrow mode when the first byte is written. There is no O_TRUNC, so an existing database
// keeps its content.
std::filesystem::path PrepareFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The mode given to open applies just to a file it creates, so fchmod also narrows one that
    // was already there with wider rights.
    if (fd < 0) throw StorageException(SQLITE_CANTOPEN, "the backend database could not be created");
    ::fchmod(fd, 0600);
    ::close(fd);
    return file;
}

// The five key columns are the conflict target of UpsertCheckpoint and must stay the same in both
// places. With is_partial in the key, a partial and a full checkpoint of one round are two rows.
// The index on app_log_lines serves the lookup in RenameLogUser.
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

// Subjects are "account:" + an account id or "client:" + an address.
constexpr const char* UsageSchema = R"sql(
CREATE TABLE usage_minutes(
  subject TEXT NOT NULL,
  minute INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  PRIMARY KEY(subject, minute)
);
CREATE TABLE usage_totals(
  subject TEXT PRIMARY KEY,
  bytes INTEGER NOT NULL
);
)sql";

// What the rows of schema 1 cost, counted as StoredBytes counts them (the addresses were not kept).
constexpr const char* ChargeExistingRows = R"sql(
INSERT INTO usage_totals(subject, bytes)
SELECT 'account:' || account_id, SUM(n) FROM (
  SELECT account_id, length(CAST(line AS BLOB)) + length(CAST(username AS BLOB)) + length(CAST(session_id AS BLOB)) + ?1 AS n
    FROM app_log_lines
  UNION ALL
  SELECT account_id, length(CAST(body AS BLOB)) + ?1 FROM checkpoints
) GROUP BY account_id
)sql";

constexpr int64_t MinuteMs = 60 * 1000;
// The window counts whole minutes and includes the current one: at minute 100 it covers 41 to 100.
// Admit and Charge must use the same boundary, or a minute could be deleted while it still counts.
constexpr int64_t WindowMinutes = 60;

// The prefixes keep an account id that happens to equal an address from sharing its usage rows.
// ChargeExistingRows spells the account prefix out in SQL, so a change here has to be made there
// too.
std::string AccountSubject(const std::string& account) { return "account:" + account; }
std::string ClientSubject(const std::string& client) { return "client:" + client; }

}  // namespace

// Brings a file to the current schema in one transaction, with the version number set beside the
// tables it describes. A step that throws skips the commit, so no half-converted file is marked as
// version 2.
BackendStore::BackendStore(const std::filesystem::path& file, StorageQuota quota, int busyTimeoutMs)
    : quota_(quota), db_(PrepareFile(file), busyTimeoutMs) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    const int64_t version = db_.UserVersion();
    // SQLite reports user version 0 for a new file, which is how a fresh database is told from an
    // old one.
    if (version == 0) {
        db_.Execute(Schema);
        db_.Execute(UsageSchema);
        db_.SetUserVersion(SchemaVersion);
    } else if (version == 1) {
        db_.Execute(UsageSchema);
        // The parameter ?1 occurs twice in the statement, and one bind fills both. The casts to
        // BLOB make length count bytes rather than characters, to match the size() of the strings
        // charged later.
        db_.Prepare(ChargeExistingRows).Bind(1, RowOverheadBytes).Run();
        db_.SetUserVersion(SchemaVersion);
    } else if (version != SchemaVersion) {
        // Tables of an unknown layout are left untouched: the throw comes before any statement
        // that changes them.
        throw StorageException(SQLITE_MISMATCH, "the backend database has an unknown schema version");
    }
    tx.Commit();
}

// Checks one subject without writing; the charge follows in WriteCharged, under the same lock and
// transaction. No value means the write fits.
std::optional<QuotaRefusal> BackendStore::Admit(const std::string& subject, int64_t bytes, int64_t perHour,
                                                int64_t inAll, int64_t nowMs) {
    auto total = db_.Prepare("SELECT bytes FROM usage_totals WHERE subject = ?1");
    total.Bind(1, subject);
    // A subject without a row has stored nothing yet. Subtracting this from the quota, rather than
    // adding the new bytes to it, keeps a large size from overflowing: with 100 in all and 90
    // stored, 10 more fit and 11 do not.
    const int64_t stored = total.Step() ? total.Int(0) : 0;
    // Neither ever fits: no waiting helps.
    if (bytes > inAll - stored || bytes > perHour) return QuotaRefusal{std::nullopt};

    const int64_t minute = nowMs / MinuteMs;
    auto recent =
        db_.Prepare("SELECT minute, bytes FROM usage_minutes WHERE subject = ?1 AND minute > ?2 ORDER BY minute");
    recent.Bind(1, subject).Bind(2, minute - WindowMinutes);
    std::vector<std::pair<int64_t, int64_t>> minutes;
    int64_t lastHour = 0;
    while (recent.Step()) {
        minutes.emplace_back(recent.Int(0), recent.Int(1));
        lastHour += minutes.back().second;
    }
    // With 100 per hour, 60 used in minute 10, 30 in minute 20 and 40 new bytes, 30 are over.
    // Dropping minute 10 is enough, and it leaves the window when minute 70 starts, so a caller at
    // the start of minute 30 is told 2,400,000 ms.
    int64_t over = lastHour + bytes - perHour;
    if (over <= 0) return std::nullopt;
    // The oldest minutes leave the window first; the write fits once enough of them have.
    for (const auto& [at, used] : minutes) {
        // A write larger than the hourly quota was turned away above, so dropping the old minutes
        // brings the excess to zero or below before the rows run out.
        over -= used;
        if (over <= 0) return QuotaRefusal{(at + WindowMinutes) * MinuteMs - nowMs};
    }
    return QuotaRefusal{WindowMinutes * MinuteMs};
}

// Adds to the current minute and to the lifetime total. In both upserts the bare bytes is the
// stored value and excluded.bytes the new one, so repeated writes add up.
void BackendStore::Charge(const std::string& subject, int64_t bytes, int64_t nowMs) {
    const int64_t minute = nowMs / MinuteMs;
    db_.Prepare(
           "INSERT INTO usage_minutes(subject, minute, bytes) VALUES(?1, ?2, ?3) "
           "ON CONFLICT(subject, minute) DO UPDATE SET bytes = bytes + excluded.bytes")
        .Bind(1, subject)
        .Bind(2, minute)
        .Bind(3, bytes)
        .Run();
    // Minutes outside the window no longer affect Admit, so they go here and a subject keeps at
    // most 60 rows. The total stays, since it counts for good.
    db_.Prepare("DELETE FROM usage_minutes WHERE subject = ?1 AND minute <= ?2")
        .Bind(1, subject)
        .Bind(2, minute - WindowMinutes)
        .Run();
    db_.Prepare(
           "INSERT INTO usage_totals(subject, bytes) VALUES(?1, ?2) "
           "ON CONFLICT(subject) DO UPDATE SET bytes = bytes + excluded.bytes")
        .Bind(1, subject)
        .Bind(2, bytes)
        .Run();
}

// Both subjects are admitted before anything is written, so a refusal from either leaves no row
// and no charge. When both are over, the account's refusal is the one returned.
std::optional<QuotaRefusal> BackendStore::WriteCharged(const std::string& account, const std::string& client,
                                                       int64_t bytes, int64_t nowMs,
                                                       const std::function<void()>& write) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    const std::string accountSubject = AccountSubject(account);
    const std::string clientSubject = ClientSubject(client);
    if (auto refused = Admit(accountSubject, bytes, quota_.AccountBytesPerHour, quota_.AccountBytesInAll, nowMs)) {
        return refused;
    }
    if (auto refused = Admit(clientSubject, bytes, quota_.ClientBytesPerHour, quota_.ClientBytesInAll, nowMs)) {
        return refused;
    }
    // Runs with the mutex held, so the callback must use db_ directly; a public method of this
    // class would lock the mutex again and deadlock.
    write();
    Charge(accountSubject, bytes, nowMs);
    Charge(clientSubject, bytes, nowMs);
    // The rows and both charges become permanent together, which keeps the usage tables in step
    // with what was written.
    tx.Commit();
    return std::nullopt;
}

std::optional<QuotaRefusal> BackendStore::UpsertCheckpoint(const StoredCheckpoint& c, const std::string& client,
                                                           int64_t nowMs) {
    // A retried post replaces its row but is charged again: the quota counts what was written.
    const int64_t bytes = static_cast<int64_t>(c.Body.size()) + RowOverheadBytes;
    return WriteCharged(c.Account, client, bytes, nowMs, [&] {
        db_.Prepare(
               "INSERT INTO checkpoints(account_id, runtime_session_id, game_id, round_id, is_partial, body, "
               "received_ms) "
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
    });
}

std::optional<QuotaRefusal> BackendStore::AppendLogLines(const std::string& account, const std::string& client,
                                                         const std::string& sessionId, const std::string& username,
                                                         const std::vector<std::string>& lines, int64_t nowMs) {
    // The username and session id are counted for each line because each row repeats them. Three
    // lines of 10 bytes with a 5-byte name and a 20-byte session id cost 3 * (10 + 5 + 20 + 64) =
    // 297 bytes, admitted or refused as one batch.
    int64_t bytes = 0;
    for (const auto& line : lines) {
        bytes += static_cast<int64_t>(line.size() + username.size() + sessionId.size()) + RowOverheadBytes;
    }
    return WriteCharged(account, client, bytes, nowMs, [&] {
        for (const auto& line : lines) {
            db_.Prepare(
                   "INSERT INTO app_log_lines(account_id, session_id, username, line, received_ms) "
                   "VALUES(?1, ?2, ?3, ?4, ?5)")
                .Bind(1, account)
                .Bind(2, sessionId)
                .Bind(3, username)
                .Bind(4, line)
                .Bind(5, nowMs)
                .Run();
        }
    });
}

// Matches on the account as well as the session, so a session id sent by another account changes
// none of its rows. The usage tables are not touched: a rename leaves the charges as they were.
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

// A replaced checkpoint takes the time of its last post and so moves later in this order; the
// round and the partial flag settle ties within a millisecond.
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
