// SqliteDatabase: one SQLite connection with prepared, parameterised statements and scoped transactions.
// Every value reaches SQL through a bound parameter; no statement text is ever built from input.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::server::accounts {

// A storage failure. Transient ones (busy, locked, I/O, full disk) may pass on a retry; the service answers
// them as a temporary unavailability, the others as an internal error.
class StorageException : public std::runtime_error {
public:
    StorageException(int code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }
    bool IsTransient() const;
    bool IsConstraint() const { return (code_ & 0xff) == SQLITE_CONSTRAINT; }

private:
    int code_;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1, as in the statement text's "?1".
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    SqliteStatement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    SqliteStatement& Bind(int index, std::span<const uint8_t> blob);
    SqliteStatement& Bind(int index, const std::vector<uint8_t>& blob) { return Bind(index, std::span<const uint8_t>(blob)); }
    SqliteStatement& Bind(int index, const std::optional<std::string>& text);
    SqliteStatement& Bind(int index, const std::optional<int64_t>& value);
    SqliteStatement& BindNull(int index);

    // True while a row is available; false when the statement is done.
    bool Step();
    // Runs a statement that returns no rows; answers the rows changed.
    int Run();

    bool IsNull(int column) const;
    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::optional<std::string> OptionalText(int column) const;
    std::optional<int64_t> OptionalInt(int column) const;
    std::vector<uint8_t> Blob(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDatabase {
public:
    // Opens (creating it if needed) with WAL, a busy time-out and foreign keys on.
    explicit SqliteDatabase(const std::filesystem::path& file, int busyTimeoutMs = 5000);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    SqliteStatement Prepare(std::string_view sql) { return SqliteStatement(db_, sql); }
    // For fixed statement text only (schema, pragmas).
    void Execute(std::string_view sql);
    int64_t UserVersion();
    void SetUserVersion(int64_t version);

    bool InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

    // BEGIN IMMEDIATE on creation; ROLLBACK on destruction unless committed. Inside another transaction it
    // is part of that one: it neither begins nor ends anything, and the outer one decides.
    class Transaction {
    public:
        explicit Transaction(SqliteDatabase& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        SqliteDatabase& db_;
        bool nested_ = false;
        bool done_ = false;
    };

private:
    sqlite3* db_ = nullptr;
};

}  // namespace kelvo::server::accounts
