// AccountStore: the account service's SQLite file: accounts, sessions (tickets and rooms tokens) and mail
// links. Secrets are stored only as keyed hashes (tickets, tokens, links, custom ids) or Argon2id hashes
// (passwords); each writing operation is one transaction, and UNIQUE indexes on the normalised keys make two
// racing registrations end with one account. Thread-safe: one connection under one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/accounts/sqlite_database.h"

namespace kelvo::server::accounts {

struct AccountRecord {
    std::string Id;
    std::optional<std::string> Email;
    std::optional<std::string> PasswordHash;
    std::optional<std::string> DisplayName;
    // Contact address status: none (no contact address), 0 Unverified, 1 Pending, 2 Confirmed.
    std::optional<int64_t> ContactStatus;
    std::vector<uint8_t> CustomIdSealed;
    int64_t CreatedMs = 0;
};

enum class SessionKind { Ticket = 1, RoomsToken = 2 };
enum class LinkKind { Verify = 1, Reset = 2 };

struct RoomsTokenRecord {
    std::string AccountId;
    std::string ApplicationId;
    int64_t ExpiresMs = 0;
};

class AccountStore {
public:
    // 2: a rooms token names the ticket that asked for it. A version 1 file is upgraded when opened.
    static constexpr int64_t SchemaVersion = 2;
    static constexpr int64_t StatusPending = 1;
    static constexpr int64_t StatusConfirmed = 2;

    // Creates the file (0600) and the schema when needed.
    AccountStore(const std::filesystem::path& file, int busyTimeoutMs);

    std::optional<AccountRecord> FindById(const std::string& id);
    std::optional<AccountRecord> FindByEmailKey(const std::string& emailKey);
    std::optional<AccountRecord> FindByCustomIdKey(const std::vector<uint8_t>& customIdKey);

    enum class CreateOutcome { Created, EmailTaken, NameTaken, CustomIdTaken };
    CreateOutcome Create(const AccountRecord& account, const std::optional<std::string>& emailKey,
                         const std::optional<std::string>& displayNameKey,
                         const std::optional<std::vector<uint8_t>>& customIdKey, int64_t nowMs);

    void SetPasswordHash(const std::string& id, const std::string& hash);
    // False when another account holds the name.
    bool SetDisplayName(const std::string& id, const std::string& name, const std::string& nameKey);
    bool IsDisplayNameKeyFree(const std::string& nameKey);
    // Taken: another account holds the id and force is false. With force it moves to this account.
    enum class LinkOutcome { Linked, Taken };
    LinkOutcome LinkCustomId(const std::string& id, const std::vector<uint8_t>& key, const std::vector<uint8_t>& sealed,
                             bool force);
    void SetContactStatus(const std::string& id, int64_t status);

    // issuedBy: for a rooms token, the key of the ticket that asked for it.
    void AddSession(const std::vector<uint8_t>& tokenKey, const std::string& accountId, SessionKind kind,
                    const std::optional<std::string>& applicationId, int64_t nowMs, int64_t expiresMs,
                    const std::optional<std::vector<uint8_t>>& issuedBy = std::nullopt);
    // One statement: the ticket's account when it is used after idleCutoffMs and before its end; marks it used.
    std::optional<std::string> TouchTicket(const std::vector<uint8_t>& tokenKey, int64_t nowMs, int64_t idleCutoffMs);
    // Ends the session of a ticket: the ticket and every rooms token it asked for, in one statement.
    void RemoveSession(const std::vector<uint8_t>& tokenKey);
    std::optional<RoomsTokenRecord> FindRoomsToken(const std::vector<uint8_t>& tokenKey);

    void AddLink(const std::vector<uint8_t>& tokenKey, const std::string& accountId, LinkKind kind,
                 const std::string& emailKey, int64_t expiresMs);
    // Writes the row of a link that no account has and removes it again, inside the caller's transaction: for
    // a request that must cost what adding a link costs (the row is in the commit) and leave nothing.
    void AddAndDropLink(const std::vector<uint8_t>& tokenKey, LinkKind kind, const std::string& emailKey,
                        int64_t expiresMs);
    // The account of an unused, unexpired link of that kind still bound to the account's address.
    std::optional<std::string> ValidLink(const std::vector<uint8_t>& tokenKey, LinkKind kind, int64_t nowMs);
    // Marks the address Confirmed and the link used, when the link is still valid.
    bool ConfirmWithLink(const std::vector<uint8_t>& tokenKey, int64_t nowMs);
    // Sets the password, ends the account's tickets and rooms tokens and its reset links, when still valid.
    bool ResetWithLink(const std::vector<uint8_t>& tokenKey, int64_t nowMs, const std::string& passwordHash);

    // Holds the store for one request's writes: every operation made while it lives joins one transaction,
    // committed by Commit and rolled back otherwise. Slow work (password hashing) belongs before it.
    class WriteScope {
    public:
        explicit WriteScope(AccountStore& store) : lock_(store.mutex_), tx_(store.db_) {}
        void Commit() { tx_.Commit(); }

    private:
        std::unique_lock<std::recursive_mutex> lock_;
        SqliteDatabase::Transaction tx_;
    };

    // Gives every stored display name the key `key` makes of it now (names stored under an older rule keep
    // matching their look-alikes). A row whose new key another row already holds keeps its old key, so
    // neither account loses its name. Answers how many rows changed.
    int RekeyDisplayNames(const std::function<std::string(const std::string&)>& key);

    // Drops sessions and links that can no longer be used.
    void PurgeExpired(int64_t nowMs, int64_t ticketIdleCutoffMs);

private:
    std::optional<AccountRecord> FindWhere(const char* sql, const std::function<void(SqliteStatement&)>& bind);
    std::optional<std::string> ValidLinkLocked(const std::vector<uint8_t>& tokenKey, LinkKind kind, int64_t nowMs);
    std::recursive_mutex mutex_;
    SqliteDatabase db_;
};

}  // namespace kelvo::server::accounts
