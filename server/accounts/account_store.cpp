// AccountStore: the account service's SQLite file.
#include "server/accounts/account_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace kelvo::server::accounts {

namespace {

// The file exists with 0600 before SQLite opens it; SQLite gives its WAL and shared-memory files the same mode.
std::filesystem::path PrepareFile(const std::filesystem::path& file) {
    // O_CREAT without O_TRUNC leaves an existing database's contents alone. The mode given here
    // applies only to a file made by this call, so the fchmod below brings one that already
    // existed with a wider mode to 0600 as well.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StorageException(SQLITE_CANTOPEN, "the account database could not be created");
    ::fchmod(fd, 0600);
    ::close(fd);
    // Handing the path back lets the call sit in the initialiser of db_, which puts the
    // preparation before the opening.
    return file;
}

// The *_key columns hold the normalised or hashed form that lookups and UNIQUE indexes use; email
// and display_name keep the text for reading back. SQLite treats NULLs in a UNIQUE index as
// distinct, so any number of accounts can lack an address, a name or a custom id. The kind columns
// store the numbers of SessionKind and LinkKind, which must therefore not be renumbered.
constexpr const char* Schema = R"sql(
CREATE TABLE accounts(
  id TEXT PRIMARY KEY,
  email TEXT,
  email_key TEXT,
  password_hash TEXT,
  display_name TEXT,
  display_name_key TEXT,
  custom_id_key BLOB,
  custom_id_sealed BLOB,
  contact_status INTEGER,
  created_ms INTEGER NOT NULL
);
CREATE UNIQUE INDEX accounts_email_key ON accounts(email_key);
CREATE UNIQUE INDEX accounts_display_name_key ON accounts(display_name_key);
CREATE UNIQUE INDEX accounts_custom_id_key ON accounts(custom_id_key);
CREATE TABLE sessions(
  token_key BLOB PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  kind INTEGER NOT NULL,
  application_id TEXT,
  created_ms INTEGER NOT NULL,
  last_used_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  issued_by BLOB
);
CREATE INDEX sessions_account ON sessions(account_id);
CREATE INDEX sessions_issued_by ON sessions(issued_by);
CREATE TABLE links(
  token_key BLOB PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  kind INTEGER NOT NULL,
  email_key TEXT NOT NULL,
  expires_ms INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX links_account ON links(account_id);
)sql";

// Version 1 kept no link from a rooms token to the ticket that asked for it, so signing out could not end it.
constexpr const char* SessionIssuerUpgrade = R"sql(
ALTER TABLE sessions ADD COLUMN issued_by BLOB;
CREATE INDEX sessions_issued_by ON sessions(issued_by);
)sql";

// ReadAccount reads these columns by position, so a change of order here needs the same change
// there. The trailing space separates the table name from the WHERE text that FindWhere appends.
constexpr const char* AccountColumns =
    "SELECT id, email, password_hash, display_name, contact_status, custom_id_sealed, created_ms FROM accounts ";

// Expects a statement built from AccountColumns that stands on a row. Columns that may be NULL
// come back as optionals, so a device-only account has no Email or PasswordHash.
AccountRecord ReadAccount(SqliteStatement& st) {
    AccountRecord a;
    a.Id = st.Text(0);
    a.Email = st.OptionalText(1);
    a.PasswordHash = st.OptionalText(2);
    a.DisplayName = st.OptionalText(3);
    a.ContactStatus = st.OptionalInt(4);
    a.CustomIdSealed = st.Blob(5);
    a.CreatedMs = st.Int(6);
    return a;
}

}  // namespace

// Reading the version, changing the tables and writing the new version share one transaction. An
// interrupted start therefore leaves the old version with the old tables, and the next open begins
// again. A file already at SchemaVersion passes through unchanged.
AccountStore::AccountStore(const std::filesystem::path& file, int busyTimeoutMs) : db_(PrepareFile(file), busyTimeoutMs) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    int64_t version = db_.UserVersion();
    // SQLite reports user version 0 for a database in which none was ever set, which is how a new
    // file is recognised.
    if (version == 0) {
        db_.Execute(Schema);
        db_.SetUserVersion(SchemaVersion);
    } else if (version == 1) {
        // Rows already present get NULL in issued_by, so a rooms token from before the upgrade
        // ends by its expiry or a password reset, not with its ticket.
        db_.Execute(SessionIssuerUpgrade);
        db_.SetUserVersion(SchemaVersion);
    } else if (version != SchemaVersion) {
        // A file from a later schema, say version 3, is refused here before anything in it is
        // changed.
        throw StorageException(SQLITE_MISMATCH, "the account database has an unknown schema version");
    }
    tx.Commit();
}

// The where text becomes part of the SQL, so it must be a fixed string; values go in through bind,
// which runs with the lock held. One Step is enough because the callers filter on the primary key
// or a UNIQUE column, so at most one row matches.
std::optional<AccountRecord> AccountStore::FindWhere(const char* where, const std::function<void(SqliteStatement&)>& bind) {
    std::lock_guard lock(mutex_);
    auto st = db_.Prepare(std::string(AccountColumns) + where);
    bind(st);
    if (!st.Step()) return std::nullopt;
    return ReadAccount(st);
}

std::optional<AccountRecord> AccountStore::FindById(const std::string& id) {
    return FindWhere("WHERE id = ?1", [&](SqliteStatement& st) { st.Bind(1, id); });
}

// Expects the normalised key, not the address as typed. Accounts without an address hold NULL
// there, which an SQL equality does not match.
std::optional<AccountRecord> AccountStore::FindByEmailKey(const std::string& emailKey) {
    return FindWhere("WHERE email_key = ?1", [&](SqliteStatement& st) { st.Bind(1, emailKey); });
}

std::optional<AccountRecord> AccountStore::FindByCustomIdKey(const std::vector<uint8_t>& customIdKey) {
    return FindWhere("WHERE custom_id_key = ?1", [&](SqliteStatement& st) { st.Bind(1, customIdKey); });
}

// The checks run in a fixed order and the first clash decides the answer: if both the address and
// the name are held, the outcome is EmailTaken. An early return leaves the transaction
// uncommitted, so nothing is written.
AccountStore::CreateOutcome AccountStore::Create(const AccountRecord& a, const std::optional<std::string>& emailKey,
                                                 const std::optional<std::string>& displayNameKey,
                                                 const std::optional<std::vector<uint8_t>>& customIdKey, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    // The statement is local to the lambda, so each lookup is finished before the next one or the
    // insert begins.
    auto exists = [&](const char* sql, auto&& value) {
        auto st = db_.Prepare(sql);
        st.Bind(1, value);
        return st.Step();
    };
    if (emailKey && exists("SELECT 1 FROM accounts WHERE email_key = ?1", *emailKey)) return CreateOutcome::EmailTaken;
    if (displayNameKey && exists("SELECT 1 FROM accounts WHERE display_name_key = ?1", *displayNameKey)) {
        return CreateOutcome::NameTaken;
    }
    if (customIdKey && exists("SELECT 1 FROM accounts WHERE custom_id_key = ?1", *customIdKey)) {
        return CreateOutcome::CustomIdTaken;
    }
    auto st = db_.Prepare(
        "INSERT INTO accounts(id, email, email_key, password_hash, display_name, display_name_key, custom_id_key, "
        "custom_id_sealed, contact_status, created_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    st.Bind(1, a.Id).Bind(2, a.Email).Bind(3, emailKey).Bind(4, a.PasswordHash).Bind(5, a.DisplayName).Bind(6, displayNameKey);
    // The lookup key and the sealed id are stored together or not at all: without a key the sealed
    // bytes in the record are ignored.
    if (customIdKey) {
        st.Bind(7, *customIdKey).Bind(8, a.CustomIdSealed);
    } else {
        st.BindNull(7).BindNull(8);
    }
    // The creation time is nowMs; the CreatedMs of the record passed in is not used.
    st.Bind(9, a.ContactStatus).Bind(10, nowMs);
    try {
        st.Run();
    } catch (const StorageException& e) {
        // Another process won the race between our check and the insert.
        if (e.IsConstraint()) return CreateOutcome::EmailTaken;
        throw;
    }
    tx.Commit();
    return CreateOutcome::Created;
}

// An id that matches no account updates no row and is not reported. Existing sessions stay valid,
// unlike after ResetWithLink.
void AccountStore::SetPasswordHash(const std::string& id, const std::string& hash) {
    std::lock_guard lock(mutex_);
    db_.Prepare("UPDATE accounts SET password_hash = ?1 WHERE id = ?2").Bind(1, hash).Bind(2, id).Run();
}

// The check leaves out the account itself, so a player can change the spelling of their own name
// while its key stays the same. The inner block closes the SELECT before the update runs.
bool AccountStore::SetDisplayName(const std::string& id, const std::string& name, const std::string& nameKey) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    {
        auto st = db_.Prepare("SELECT 1 FROM accounts WHERE display_name_key = ?1 AND id <> ?2");
        st.Bind(1, nameKey).Bind(2, id);
        if (st.Step()) return false;
    }
    db_.Prepare("UPDATE accounts SET display_name = ?1, display_name_key = ?2 WHERE id = ?3")
        .Bind(1, name).Bind(2, nameKey).Bind(3, id).Run();
    tx.Commit();
    return true;
}

// Here the asking account's own name counts as held too. The answer can be outdated as soon as the
// lock is released, so Create and SetDisplayName check again inside their transactions.
bool AccountStore::IsDisplayNameKeyFree(const std::string& nameKey) {
    std::lock_guard lock(mutex_);
    auto st = db_.Prepare("SELECT 1 FROM accounts WHERE display_name_key = ?1");
    st.Bind(1, nameKey);
    return !st.Step();
}

// If account A holds the id and B links it, then without force B gets Taken and nothing changes;
// with force A loses both custom id columns and B receives them. An id B had before is
// overwritten, since an account has room for one.
AccountStore::LinkOutcome AccountStore::LinkCustomId(const std::string& id, const std::vector<uint8_t>& key,
                                                     const std::vector<uint8_t>& sealed, bool force) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    {
        auto st = db_.Prepare("SELECT id FROM accounts WHERE custom_id_key = ?1");
        st.Bind(1, key);
        // A holder that is this same account is no conflict: the update below then just stores the
        // new sealed bytes.
        if (st.Step() && st.Text(0) != id) {
            if (!force) return LinkOutcome::Taken;
            // The old holder must be cleared first, because the UNIQUE index would refuse the same
            // key on two rows even for a moment.
            db_.Prepare("UPDATE accounts SET custom_id_key = NULL, custom_id_sealed = NULL WHERE custom_id_key = ?1")
                .Bind(1, key).Run();
        }
    }
    db_.Prepare("UPDATE accounts SET custom_id_key = ?1, custom_id_sealed = ?2 WHERE id = ?3")
        .Bind(1, key).Bind(2, sealed).Bind(3, id).Run();
    tx.Commit();
    return LinkOutcome::Linked;
}

void AccountStore::SetContactStatus(const std::string& id, int64_t status) {
    std::lock_guard lock(mutex_);
    db_.Prepare("UPDATE accounts SET contact_status = ?1 WHERE id = ?2").Bind(1, status).Bind(2, id).Run();
}

// Tickets and rooms tokens share this table and differ by kind. A tokenKey that is already stored
// breaks the primary key, and the insert throws.
void AccountStore::AddSession(const std::vector<uint8_t>& tokenKey, const std::string& accountId, SessionKind kind,
                              const std::optional<std::string>& applicationId, int64_t nowMs, int64_t expiresMs,
                              const std::optional<std::vector<uint8_t>>& issuedBy) {
    std::lock_guard lock(mutex_);
    // ?5 is used twice, so a new session counts as last used at its creation and its idle time
    // starts from there.
    auto st = db_.Prepare(
        "INSERT INTO sessions(token_key, account_id, kind, application_id, created_ms, last_used_ms, expires_ms, "
        "issued_by) VALUES(?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7)");
    st.Bind(1, tokenKey)
        .Bind(2, accountId)
        .Bind(3, static_cast<int64_t>(kind))
        .Bind(4, applicationId)
        .Bind(5, nowMs)
        .Bind(6, expiresMs);
    if (issuedBy) {
        st.Bind(7, *issuedBy);
    } else {
        st.BindNull(7);
    }
    st.Run();
}

// Both limits are strict. With nowMs 1000 and idleCutoffMs 400, a ticket last used at 401 and
// expiring at 1001 passes, while one last used at 400 or expiring at 1000 does not. Use moves
// last_used_ms but not expires_ms, so activity cannot extend a ticket past its fixed end. The kind
// test keeps a rooms token from serving as a ticket.
std::optional<std::string> AccountStore::TouchTicket(const std::vector<uint8_t>& tokenKey, int64_t nowMs,
                                                     int64_t idleCutoffMs) {
    std::lock_guard lock(mutex_);
    auto st = db_.Prepare(
        "UPDATE sessions SET last_used_ms = ?1 WHERE token_key = ?2 AND kind = 1 AND last_used_ms > ?3 AND expires_ms > ?1 "
        "RETURNING account_id");
    st.Bind(1, nowMs).Bind(2, tokenKey).Bind(3, idleCutoffMs);
    if (!st.Step()) return std::nullopt;
    std::string id = st.Text(0);
    // Stepping to the end lets SQLite finish the UPDATE, and the id is taken before that because
    // the returned row is gone afterwards.
    while (st.Step()) {
    }
    return id;
}

// A ticket's key matches its own row through token_key and its rooms tokens through issued_by. An
// unknown key deletes nothing and raises no error.
void AccountStore::RemoveSession(const std::vector<uint8_t>& tokenKey) {
    std::lock_guard lock(mutex_);
    db_.Prepare("DELETE FROM sessions WHERE token_key = ?1 OR issued_by = ?1").Bind(1, tokenKey).Run();
}

// Expiry is not tested here: ExpiresMs is returned for the caller to compare with its clock.
// Looking a token up does not mark it used.
std::optional<RoomsTokenRecord> AccountStore::FindRoomsToken(const std::vector<uint8_t>& tokenKey) {
    std::lock_guard lock(mutex_);
    auto st = db_.Prepare("SELECT account_id, application_id, expires_ms FROM sessions WHERE token_key = ?1 AND kind = 2");
    st.Bind(1, tokenKey);
    if (!st.Step()) return std::nullopt;
    return RoomsTokenRecord{st.Text(0), st.Text(1), st.Int(2)};
}

// The address key is stored as it is now, so that ValidLinkLocked can later tell whether the
// account still has that address. The used column takes its default of 0.
void AccountStore::AddLink(const std::vector<uint8_t>& tokenKey, const std::string& accountId, LinkKind kind,
                           const std::string& emailKey, int64_t expiresMs) {
    std::lock_guard lock(mutex_);
    db_.Prepare("INSERT INTO links(token_key, account_id, kind, email_key, expires_ms) VALUES(?1, ?2, ?3, ?4, ?5)")
        .Bind(1, tokenKey).Bind(2, accountId).Bind(3, static_cast<int64_t>(kind)).Bind(4, emailKey).Bind(5, expiresMs).Run();
}

void AccountStore::AddAndDropLink(const std::vector<uint8_t>& tokenKey, LinkKind kind, const std::string& emailKey,
                                  int64_t expiresMs) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    // The row names no account until it is removed; the check of its reference waits for the commit, by
    // which time the row is gone (SQLite ends the deferral itself at the commit).
    db_.Execute("PRAGMA defer_foreign_keys=ON");
    db_.Prepare("INSERT INTO links(token_key, account_id, kind, email_key, expires_ms) VALUES(?1, '', ?2, ?3, ?4)")
        .Bind(1, tokenKey)
        .Bind(2, static_cast<int64_t>(kind))
        .Bind(3, emailKey)
        .Bind(4, expiresMs)
        .Run();
    // The row comes and goes within one transaction, so no other connection sees it.
    db_.Prepare("DELETE FROM links WHERE token_key = ?1").Bind(1, tokenKey).Run();
    tx.Commit();
}

// The caller must hold the lock, and a caller that acts on the answer must be in a transaction
// too, so that the link cannot be spent between check and use. The join drops links whose account
// is gone, and the email_key comparison voids a link once the account's address changes. A link
// expiring exactly at nowMs is already dead.
std::optional<std::string> AccountStore::ValidLinkLocked(const std::vector<uint8_t>& tokenKey, LinkKind kind, int64_t nowMs) {
    auto st = db_.Prepare(
        "SELECT l.account_id FROM links l JOIN accounts a ON a.id = l.account_id "
        "WHERE l.token_key = ?1 AND l.kind = ?2 AND l.used = 0 AND l.expires_ms > ?3 AND a.email_key = l.email_key");
    st.Bind(1, tokenKey).Bind(2, static_cast<int64_t>(kind)).Bind(3, nowMs);
    if (!st.Step()) return std::nullopt;
    return st.Text(0);
}

// This only looks: the link stays unused and can be asked about again, so a page can be shown
// before the form is sent. ConfirmWithLink and ResetWithLink repeat the check when they spend it.
std::optional<std::string> AccountStore::ValidLink(const std::vector<uint8_t>& tokenKey, LinkKind kind, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    return ValidLinkLocked(tokenKey, kind, nowMs);
}

// The status and the used mark are committed together, so a failure between them cannot spend the
// link without confirming the address. A second call with the same link finds used = 1 and answers
// false.
bool AccountStore::ConfirmWithLink(const std::vector<uint8_t>& tokenKey, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    auto account = ValidLinkLocked(tokenKey, LinkKind::Verify, nowMs);
    if (!account) return false;
    db_.Prepare("UPDATE accounts SET contact_status = 2 WHERE id = ?1").Bind(1, *account).Run();
    db_.Prepare("UPDATE links SET used = 1 WHERE token_key = ?1").Bind(1, tokenKey).Run();
    tx.Commit();
    return true;
}

// The hash arrives ready-made, which keeps the slow hashing outside the lock and the transaction.
// False means that nothing was changed.
bool AccountStore::ResetWithLink(const std::vector<uint8_t>& tokenKey, int64_t nowMs, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    auto account = ValidLinkLocked(tokenKey, LinkKind::Reset, nowMs);
    if (!account) return false;
    db_.Prepare("UPDATE accounts SET password_hash = ?1 WHERE id = ?2").Bind(1, passwordHash).Bind(2, *account).Run();
    // Deleting by account rather than by ticket also removes rooms tokens that have no issued_by.
    db_.Prepare("DELETE FROM sessions WHERE account_id = ?1").Bind(1, *account).Run();
    // Every reset link of the account is spent, not just this one: after two recovery mails, using
    // either link ends the other. Verify links are left alone.
    db_.Prepare("UPDATE links SET used = 1 WHERE account_id = ?1 AND kind = 2").Bind(1, *account).Run();
    tx.Commit();
    return true;
}

// Example: row 1 wants key b, which row 2 holds while wanting c. In the first pass row 1 is
// refused and row 2 moves to c; in the second row 1 gets b; the third finds nothing to move and
// the loop ends. The key function runs with the store locked.
int AccountStore::RekeyDisplayNames(const std::function<std::string(const std::string&)>& key) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    int changed = 0;
    // A row can wait for another to move off its new key first; a few passes settle every chain.
    for (int pass = 0; pass < 3; ++pass) {
        // The moves are collected before any update, so the SELECT is closed by then and does not
        // walk a table that is changing under it.
        std::vector<std::pair<std::string, std::string>> moves;
        {
            auto st =
                db_.Prepare("SELECT id, display_name, display_name_key FROM accounts WHERE display_name IS NOT NULL");
            while (st.Step()) {
                std::string wanted = key(st.Text(1));
                // A name whose stored key is NULL also differs from the wanted key, so it gets one
                // here.
                if (st.OptionalText(2) != wanted) moves.emplace_back(st.Text(0), std::move(wanted));
            }
        }
        int before = changed;
        for (const auto& [id, wanted] : moves) {
            // A refused UPDATE undoes only itself in SQLite; the transaction and the earlier moves
            // stand, and the row is tried again in the next pass.
            try {
                db_.Prepare("UPDATE accounts SET display_name_key = ?1 WHERE id = ?2")
                    .Bind(1, wanted)
                    .Bind(2, id)
                    .Run();
                ++changed;
            } catch (const StorageException& e) {
                if (!e.IsConstraint()) throw;
            }
        }
        // A pass that moved nothing freed no key, so another would fail the same way. Two rows
        // that want each other's keys end here, both unchanged.
        if (changed == before) break;
    }
    tx.Commit();
    return changed;
}

// The <= tests are the exact opposite of the > tests in TouchTicket and ValidLinkLocked, so a row
// those would still accept is not deleted. The idle rule covers tickets alone, since last_used_ms
// is not updated for rooms tokens. A spent link stays until it expires.
void AccountStore::PurgeExpired(int64_t nowMs, int64_t ticketIdleCutoffMs) {
    std::lock_guard lock(mutex_);
    SqliteDatabase::Transaction tx(db_);
    db_.Prepare("DELETE FROM sessions WHERE expires_ms <= ?1 OR (kind = 1 AND last_used_ms <= ?2)")
        .Bind(1, nowMs).Bind(2, ticketIdleCutoffMs).Run();
    db_.Prepare("DELETE FROM links WHERE expires_ms <= ?1").Bind(1, nowMs).Run();
    tx.Commit();
}

}  // namespace kelvo::server::accounts
