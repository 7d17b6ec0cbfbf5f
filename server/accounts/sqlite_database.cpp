// SqliteDatabase: one SQLite connection with prepared, parameterised statements and scoped transactions.
#include "server/accounts/sqlite_database.h"

namespace kelvo::server::accounts {

namespace {
// Wraps one SQLite connection so that SQLite errors surface as StorageException carrying the
// SQLite code. The database object opens and configures the connection and hands out statements,
// which are bound, stepped and then read column by column. Statements and transactions borrow the
// connection and must be gone before the database object is. A transaction scope looks at the
// connection's own state to learn whether it is the outermost one.
[[noreturn]] void Fail(sqlite3* db, int code, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw StorageException(db ? sqlite3_extended_errcode(db) : code, message);
}
}  // namespace

bool StorageException::IsTransient() const {
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (code_ & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return false;
    }
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    // The length is passed, so the view needs no closing NUL. With no tail pointer, only the first
    // statement in the text is compiled and the rest is ignored.
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) Fail(db_, rc, "prepare");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's text may go away
    // before Step.
    int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::span<const uint8_t> blob) {
    int rc = sqlite3_bind_blob(stmt_, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    return *this;
}

// An absent value becomes SQL NULL, while a present empty string is bound as text.
SqliteStatement& SqliteStatement::Bind(int index, const std::optional<std::string>& text) {
    return text ? Bind(index, std::string_view(*text)) : BindNull(index);
}

SqliteStatement& SqliteStatement::Bind(int index, const std::optional<int64_t>& value) {
    return value ? Bind(index, *value) : BindNull(index);
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    return *this;
}

bool SqliteStatement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, rc, "step");
}

int SqliteStatement::Run() {
    // Rows are stepped over and dropped. The count belongs to the last INSERT, UPDATE or DELETE on
    // the connection, so it means nothing after other statements.
    while (Step()) {
    }
    return sqlite3_changes(db_);
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SqliteStatement::Text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    // Asked after the text call, which may convert the value; the size then matches the converted
    // text and keeps embedded NULs.
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::optional<std::string> SqliteStatement::OptionalText(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Text(column);
}

std::optional<int64_t> SqliteStatement::OptionalInt(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Int(column);
}

std::vector<uint8_t> SqliteStatement::Blob(int column) const {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    int n = sqlite3_column_bytes(stmt_, column);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back
    // empty; IsNull tells them apart.
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, int busyTimeoutMs) {
    int rc = sqlite3_open_v2(file.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = std::string("open: ") + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        // A failed open can still leave a handle, and the destructor does not run when the
        // constructor throws. The message is taken first because it lives in the handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageException(rc, message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    Execute("PRAGMA journal_mode=WAL");
    // Foreign key enforcement is a setting of the connection, not of the file, so each open must
    // repeat it.
    Execute("PRAGMA foreign_keys=ON");
    Execute("PRAGMA secure_delete=ON");
}

// sqlite3_close refuses while a statement is not finalised, so each SqliteStatement must be
// destroyed earlier.
SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

void SqliteDatabase::Execute(std::string_view sql) {
    // sqlite3_exec needs a closing NUL, which a view does not promise. It runs several statements
    // separated by semicolons.
    std::string text(sql);
    char* error = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = std::string("exec: ") + (error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw StorageException(sqlite3_extended_errcode(db_), message);
    }
}

int64_t SqliteDatabase::UserVersion() {
    auto st = Prepare("PRAGMA user_version");
    // A new database reports 0.
    return st.Step() ? st.Int(0) : 0;
}

void SqliteDatabase::SetUserVersion(int64_t version) {
    // PRAGMA takes no parameters; the value is our own integer, never input.
    Execute("PRAGMA user_version=" + std::to_string(version));
}

SqliteDatabase::Transaction::Transaction(SqliteDatabase& db) : db_(db), nested_(db.InTransaction()) {
    // IMMEDIATE takes the write lock now, so contention shows here and not at a later write
    // halfway through the work.
    if (!nested_) db_.Execute("BEGIN IMMEDIATE");
}

SqliteDatabase::Transaction::~Transaction() {
    if (!nested_ && !done_) {
        // Nothing may escape a destructor, which may be running because of another exception.
        // ROLLBACK can itself fail when SQLite has already rolled back after an error.
        try {
            db_.Execute("ROLLBACK");
        } catch (...) {
        }
    }
}

void SqliteDatabase::Transaction::Commit() {
    if (!nested_) db_.Execute("COMMIT");
    // Reached only if COMMIT did not throw; after a failed COMMIT the destructor still rolls back.
    done_ = true;
}

}  // namespace kelvo::server::accounts
