// AccountService: our own account service: requests, link pages and the directory for other services.
#include "server/accounts/account_service.h"

#include <sys/stat.h>

#include <array>
#include <cmath>

#include "platform/core/format.h"
#include "platform/core/hashing.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "server/accounts/input_rules.h"
#include "server/accounts/link_pages.h"

namespace kelvo::server::accounts {

using nlohmann::json;
using platform::Log;

namespace {

// Times in this file are Unix milliseconds, as NowMs gives them, so lifetimes are milliseconds
// too: 1 hour is 3,600,000.
constexpr int64_t Hour = 60 * 60 * 1000;
// Idle limit: it is subtracted from the current time at each check, while TicketLifeMs is fixed
// into the session row when the ticket is made. A ticket in daily use therefore still has a last
// day.
constexpr int64_t TicketIdleMs = 24 * Hour;
constexpr int64_t TicketLifeMs = 7 * 24 * Hour;
constexpr int64_t RoomsTokenLifeMs = 24 * Hour;
// The mail texts below spell out both link lifetimes in words (24 hours, 1 hour), so a change here
// needs the same change there.
constexpr int64_t VerifyLinkLifeMs = 24 * Hour;
constexpr int64_t ResetLinkLifeMs = 1 * Hour;
// Longer texts cannot be one of our tokens; they are not even hashed.
constexpr size_t MaxTokenLength = 128;

// Runs while dataFolder_ is initialised, so the folder exists with its final rights before the key
// file, database and outbox are opened inside it. A failure throws and the service does not start.
std::filesystem::path PrepareFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    // Replace also strips group and other rights from a folder that existed before, since
    // create_directories leaves such a folder as it is.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return folder;
}

// A missing field and an explicit JSON null both come back as nullptr, so handlers treat them
// alike. The pointer leads into the body and is valid only while that body lives unchanged.
const json* Field(const json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) return nullptr;
    return &*it;
}

// Absent gives nullopt, but a value of the wrong type is refused under the field's name rather
// than ignored. An empty text counts as present and is left to the input rules.
std::optional<std::string> OptionalText(const json& body, const char* name) {
    const json* v = Field(body, name);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw AccountError::Field(name, "The field must be a text.");
    return v->get<std::string>();
}

std::string RequiredText(const json& body, const char* name) {
    auto v = OptionalText(body, name);
    if (!v) throw AccountError::Field(name, "The field is required.");
    return *v;
}

std::optional<bool> OptionalBool(const json& body, const char* name) {
    const json* v = Field(body, name);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) throw AccountError::Field(name, "The field must be true or false.");
    return v->get<bool>();
}

// Returns the address as the rule hands it back, not the text that was typed; the reason for a
// refusal goes into the answer's errorDetails.
std::string RequiredEmail(const json& body, const char* name) {
    std::string why;
    auto email = InputRules::Email(RequiredText(body, name), why);
    if (!email) throw AccountError::Field(name, why);
    return *email;
}

// The password goes on exactly as typed. Changing it here, by trimming for example, would stop
// existing hashes from matching.
std::string RequiredPassword(const json& body, const char* name) {
    std::string password = RequiredText(body, name);
    std::string why;
    if (!InputRules::Password(password, why)) throw AccountError::Field(name, why);
    return password;
}

// Callers must go on with the returned name, not the typed one, so that the stored name, its key
// and the answer agree.
std::string ValidDisplayName(const std::string& typed, const char* name) {
    std::string why;
    auto displayName = InputRules::DisplayName(typed, why);
    if (!displayName) throw AccountError::Field(name, why);
    return *displayName;
}

std::string RequiredCustomId(const json& body, const char* name) {
    std::string id = RequiredText(body, name);
    std::string why;
    if (!InputRules::CustomId(id, why)) throw AccountError::Field(name, why);
    return id;
}

// 8 random bytes become 16 hex digits. Nothing here looks for an existing id; uniqueness rests on
// the 64 random bits.
std::string NewAccountId() {
    std::array<uint8_t, 8> bytes{};
    platform::SecureRandomBytes(bytes);
    return platform::ToHex(bytes, true);
}

// Whole seconds only: 1500 ms becomes 1970-01-01T00:00:01Z. The Z is fixed text in the pattern, so
// it holds only for a time in UTC.
std::string Iso(int64_t unixMs) { return platform::DateTime::FromUnixMilliseconds(unixMs).ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'"); }

AccountAnswer Page(int status, std::string html) {
    AccountAnswer a;
    a.Status = status;
    a.ContentType = "text/html; charset=utf-8";
    a.Body = std::move(html);
    return a;
}

}  // namespace

// One request as its handler sees it. HandleRequest fills it and guarantees that Body is a JSON
// object, so handlers look up fields without checking that again.
struct AccountService::Call {
    std::string Route;
    std::string Client;
    // The header value as the client sent it. It proves nothing until RequireAccount has looked it
    // up.
    std::optional<std::string> Ticket;
    json Body;
};

// Built once, on first use, and kept for the life of the program, so HandleRequest may hold a
// pointer to an entry. A handler can be reached by clients only through an entry here.
const std::vector<AccountService::Route>& AccountService::RouteTable() {
    static const std::vector<Route> routes = {
        {AccountRoutes::LoginWithCustomId, &AccountService::LoginWithCustomId},
        {AccountRoutes::LoginWithEmailAddress, &AccountService::LoginWithEmail},
        {AccountRoutes::RegisterUser, &AccountService::Register},
        {AccountRoutes::UpdateDisplayName, &AccountService::UpdateDisplayName},
        {AccountRoutes::GetRoomsToken, &AccountService::GetRoomsToken},
        {AccountRoutes::GetAccountInfo, &AccountService::GetAccountInfo},
        {AccountRoutes::LinkCustomId, &AccountService::LinkCustomId},
        {AccountRoutes::AddOrUpdateContactEmail, &AccountService::AddOrUpdateContactEmail},
        {AccountRoutes::SendAccountRecoveryEmail, &AccountService::SendRecoveryEmail},
        {AccountRoutes::GetTitleData, &AccountService::GetTitleData},
        {AccountRoutes::SignOut, &AccountService::SignOut},
    };
    return routes;
}

// Several members are built from others: keys_, store_ and outbox_ need dataFolder_, clock_ may
// need ownClock_, limiter_ and outbox_ need clock_, and mail_ may fall back to outbox_. C++
// initialises in the order of declaration in the class, not of this list, so the header must keep
// that order.
AccountService::AccountService(AccountServiceOptions options)
    : dataFolder_(PrepareFolder(options.DataFolder)),
      settings_(std::move(options.Settings)),
      ownClock_(options.Clock ? nullptr : std::make_unique<platform::SystemClock>()),
      clock_(options.Clock ? *options.Clock : *ownClock_),
      keys_(SecretKeys::LoadOrCreate(dataFolder_ / "secret.key")),
      store_(dataFolder_ / "accounts.sqlite3", settings_.StorageBusyTimeoutMs),
      hasher_(settings_.HashCost, settings_.ConcurrentHashes, settings_.WaitingHashes, std::move(options.OnHash)),
      limiter_(clock_),
      outbox_(dataFolder_ / "outbox", clock_),
      mail_(options.Mail ? *options.Mail : outbox_) {
    int64_t now = NowMs();
    // Two cutoffs: now for rows with a fixed end, and 24 hours before now for tickets that have
    // lain idle.
    store_.PurgeExpired(now, now - TicketIdleMs);
    // Brings stored name keys in line with the present DisplayNameKey rule, so that old names and
    // new ones are compared by the same folding. The count is logged only when it is not zero.
    if (int rekeyed =
            store_.RekeyDisplayNames([](const std::string& name) { return InputRules::DisplayNameKey(name); })) {
        Log::Info(platform::Format("[Accounts] Display names compared by their folded form: {0}", rekeyed));
    }
}

AccountService::~AccountService() = default;

// Takes the lock because LinkBase may read the address on a request's thread while it is being
// set.
void AccountService::SetOwnBaseAddress(std::string address) {
    std::lock_guard lock(baseMutex_);
    ownBase_ = std::move(address);
}

int64_t AccountService::NowMs() const { return clock_.UtcNow().ToUnixMilliseconds(); }

// The configured public address wins over the service's own one. Trailing slashes go, because the
// mails append a path that starts with one: "base//" becomes "base", giving "base/account/verify".
// One of the two addresses must be set before a mail is written, or the link has no host.
std::string AccountService::LinkBase() const {
    std::string base;
    if (settings_.PublicBaseAddress) {
        base = *settings_.PublicBaseAddress;
    } else {
        std::lock_guard lock(baseMutex_);
        base = ownBase_;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Turns an error into the wire form and logs the error's name, not its details. The route is
// logged as given, so callers pass a name from the table or a fixed text, not what the client
// sent.
AccountAnswer AccountService::RefusalAnswer(const AccountError& error, std::string_view route, const std::string& client) {
    Log::Info(platform::Format("[Accounts] Refused {0} from {1}: {2}", route, client, ErrorName(error.Code())));
    AccountAnswer answer;
    answer.Status = HttpStatusOf(error.Code());
    answer.Body = error.ToJson().dump();
    answer.RetryAfterSeconds = error.RetryAfterSeconds;
    return answer;
}

// The same refusal for callers that turn a request away before it reaches HandleRequest, so
// clients meet one error format.
AccountAnswer AccountService::Refuse(const AccountError& error, std::string_view route, const std::string& client) {
    return RefusalAnswer(error, route, client);
}

// Finds the handler, parses the body, runs the handler and turns whatever it throws into a
// refusal. Handlers can therefore throw at any depth, and an open WriteScope is left without
// Commit on the way out.
AccountAnswer AccountService::HandleRequest(std::string_view route, const std::string& client,
                                            const std::optional<std::string>& ticket, std::string_view body) {
    const Route* found = nullptr;
    for (const auto& r : RouteTable()) {
        if (route == r.Name) found = &r;
    }
    // An unknown path is never written to the log: it is whatever the client sent.
    std::string routeName = found ? found->Name : "an unknown route";
    try {
        // Size comes first, so an oversized body is neither parsed nor matched to a route: it gets
        // RequestTooLarge even on an unknown path.
        if (body.size() > MaxBodyBytes) throw AccountError(AccountErrorCode::RequestTooLarge);
        if (!found) throw AccountError(AccountErrorCode::NotFound);
        Call call;
        call.Route = routeName;
        call.Client = client;
        call.Ticket = ticket;
        try {
            // Parsing has its own catch so that broken JSON is answered as the client's mistake;
            // the general catch below would make it an internal error.
            call.Body = json::parse(body);
        } catch (const json::exception&) {
            throw AccountError::Field("Request", "The body must be a JSON object in UTF-8.");
        }
        // Valid JSON such as [] or "text" gets this far, but Field and the handlers need an
        // object.
        if (!call.Body.is_object()) throw AccountError::Field("Request", "The body must be a JSON object in UTF-8.");
        json out = (this->*(found->Run))(call);
        AccountAnswer answer;
        // dump throws on text that is not valid UTF-8. Inside the try, that becomes an internal
        // error answer instead of an exception in the listener.
        answer.Body = out.dump();
        return answer;
    } catch (const AccountError& e) {
        // The first matching catch wins, so the specific types must stay ahead of std::exception,
        // or their own status codes would be lost.
        return RefusalAnswer(e, routeName, client);
    } catch (const PasswordHasher::Busy&) {
        // No free hashing slot is answered like a rate limit, with one second to wait.
        return RefusalAnswer(TooManyRequests(platform::TimeSpan::FromSeconds(1)), routeName, client);
    } catch (const StorageException& e) {
        Log::Error(platform::Format("[Accounts] Storage failure in {0}: {1}", routeName, e.what()));
        // A transient failure tells the client that trying again may help; a lasting one is an
        // internal error.
        return RefusalAnswer(AccountError(e.IsTransient() ? AccountErrorCode::ServiceUnavailable
                                                          : AccountErrorCode::InternalServerError),
                             routeName, client);
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Failure in {0}: {1}", routeName, e.what()));
        return RefusalAnswer(AccountError(AccountErrorCode::InternalServerError), routeName, client);
    }
}

AccountError AccountService::TooManyRequests(platform::TimeSpan wait) {
    AccountError error(AccountErrorCode::TooManyRequests);
    // Rounded up, so a client that waits as told does not come back too early: 61.3 s becomes 62.
    // The floor of 1 keeps a wait of zero from inviting an immediate retry.
    error.RetryAfterSeconds = std::max(1, static_cast<int>(std::ceil(wait.TotalSeconds())));
    return error;
}

// Admit returns a wait when the request does not fit its windows, and the handler stops here. An
// admitted request stays counted unless the handler calls Release with the same key, so both
// places must build the key text identically.
void AccountService::Throttle(const RateLimiter::Windows& windows) {
    if (auto longest = limiter_.Admit(windows)) throw TooManyRequests(*longest);
}

// The store receives the token's key, not the token, so the returned text is the one copy the
// client can be given. The callers hold a WriteScope, so the session is kept only if their other
// changes are.
std::string AccountService::NewTicket(const std::string& accountId) {
    std::string ticket = SecretKeys::NewToken();
    int64_t now = NowMs();
    store_.AddSession(keys_.TokenKey(ticket), accountId, SessionKind::Ticket, std::nullopt, now, now + TicketLifeMs);
    return ticket;
}

// A missing ticket, an unknown or stale one and a vanished account give the same refusal. It uses
// TicketAccount rather than AccountForTicket so that a storage failure surfaces as a server error
// and does not look like a signed-out user. The record is a snapshot; later writes do not show in
// it.
AccountRecord AccountService::RequireAccount(Call& call) {
    if (!call.Ticket || call.Ticket->empty()) throw AccountError(AccountErrorCode::NotAuthenticated);
    auto id = TicketAccount(*call.Ticket);
    if (!id) throw AccountError(AccountErrorCode::NotAuthenticated);
    auto account = store_.FindById(*id);
    if (!account) throw AccountError(AccountErrorCode::NotAuthenticated);
    return *account;
}

json AccountService::AccountInfoJson(const AccountRecord& account, bool withCustomId) const {
    json info{{"PlayFabId", account.Id}, {"Created", Iso(account.CreatedMs)}};
    // TitleInfo and PrivateInfo are sent even when empty, so a client can read inside them without
    // testing for them first.
    info["TitleInfo"] = json::object();
    if (account.DisplayName) info["TitleInfo"]["DisplayName"] = *account.DisplayName;
    info["PrivateInfo"] = json::object();
    if (account.Email) info["PrivateInfo"]["Email"] = *account.Email;
    // The custom id is kept sealed and opened just for this answer. If it cannot be opened, the
    // field is left out and the rest is still sent.
    if (withCustomId && !account.CustomIdSealed.empty()) {
        if (auto customId = keys_.Open(account.CustomIdSealed)) info["CustomIdInfo"] = json{{"CustomId", *customId}};
    }
    return info;
}

// Runs after the sign-in is committed, so its refusals would come too late. CheckProfileRequest
// must therefore check each field that is read here; add new ones in both places.
json AccountService::SignInAnswer(const AccountRecord& account, const std::string& ticket, bool newlyCreated,
                                  const json& body) {
    json answer{{"PlayFabId", account.Id}, {"SessionTicket", ticket}, {"NewlyCreated", newlyCreated}};
    const json* params = Field(body, "InfoRequestParameters");
    if (!params) return answer;
    if (!params->is_object()) throw AccountError::Field("InfoRequestParameters", "The field must be an object.");
    bool wantProfile = OptionalBool(*params, "GetPlayerProfile").value_or(false);
    bool wantAccount = OptionalBool(*params, "GetUserAccountInfo").value_or(false);
    bool showName = false;
    bool showContacts = false;
    if (const json* c = Field(*params, "ProfileConstraints")) {
        if (!c->is_object()) throw AccountError::Field("ProfileConstraints", "The field must be an object.");
        showName = OptionalBool(*c, "ShowDisplayName").value_or(false);
        showContacts = OptionalBool(*c, "ShowContactEmailAddresses").value_or(false);
    }
    // Once InfoRequestParameters is present the payload is sent too, as {} when neither part was
    // asked for.
    json payload = json::object();
    if (wantProfile) {
        json profile{{"PlayerId", account.Id}};
        if (showName && account.DisplayName) profile["DisplayName"] = *account.DisplayName;
        if (showContacts) {
            json contacts = json::array();
            // An address without a contact status was never submitted for confirmation, so it is
            // not listed; the client then gets an empty list, not a missing field.
            if (account.Email && account.ContactStatus) {
                contacts.push_back({{"EmailAddress", *account.Email}, {"VerificationStatus", *account.ContactStatus}});
            }
            profile["ContactEmailAddresses"] = contacts;
        }
        payload["PlayerProfile"] = profile;
    }
    // Passing false keeps the custom id out of sign-in answers; GetAccountInfo is the route that
    // shows it.
    if (wantAccount) payload["AccountInfo"] = AccountInfoJson(account, false);
    answer["InfoResultPayload"] = payload;
    return answer;
}

// Validates the profile request before anything runs, so a bad one refuses without side effects.
static void CheckProfileRequest(const json& body) {
    const json* params = Field(body, "InfoRequestParameters");
    if (!params) return;
    if (!params->is_object()) throw AccountError::Field("InfoRequestParameters", "The field must be an object.");
    // The values are dropped; the calls are here because OptionalBool throws on a field that is
    // not a boolean.
    OptionalBool(*params, "GetPlayerProfile");
    OptionalBool(*params, "GetUserAccountInfo");
    if (const json* c = Field(*params, "ProfileConstraints")) {
        if (!c->is_object()) throw AccountError::Field("ProfileConstraints", "The field must be an object.");
        OptionalBool(*c, "ShowDisplayName");
        OptionalBool(*c, "ShowContactEmailAddresses");
    }
}

// Checks the input, counts the attempt as a failure, checks the password, takes the failure back,
// and only then writes the ticket. Counting first means that parallel guesses cannot slip through
// while slow hash checks are still running.
json AccountService::LoginWithEmail(Call& call) {
    std::string email = RequiredEmail(call.Body, "Email");
    std::string password = RequiredPassword(call.Body, "Password");
    CheckProfileRequest(call.Body);
    // The same key serves the lookup and the limiter, so spellings that fold to one key share one
    // account and one failure count.
    std::string key = InputRules::EmailKey(email);
    const AccountLimits& l = settings_.Limits;
    // Counted as failed until the password proves right. Failures lock out only the source that made them
    // (for this address, and across addresses): a source that has not failed here still signs in.
    const std::string pairKey = "failed-address-client:" + key + "\n" + call.Client;
    // The sign-in-client count is not released on success: it limits sign-ins as such, while the
    // two failed counts are given back below.
    Throttle({{"sign-in-client:" + call.Client, l.SignInsPerClient},
              {pairKey, l.FailedSignInsPerAddressAndClient},
              {"failed-client:" + call.Client, l.FailedSignInsPerClient}});
    // An address failing from many sources is not refused, but every check of it costs twice.
    bool underAttack = limiter_.IsFull("failed-address:" + key, l.FailedSignInsPerAddress);
    // Tells the Busy handler below whether the password had already been accepted when the hasher
    // gave up.
    bool ok = false;
    try {
        auto account = store_.FindByEmailKey(key);
        // An unknown address, or an account without a password, goes through a dummy check at the
        // same cost setting, so the time taken does not show which addresses exist. The dummy must
        // yield false, since the code after it reads the account.
        ok = account && account->PasswordHash ? hasher_.Verify(*account->PasswordHash, password, underAttack)
                                              : hasher_.VerifyDummy(password, underAttack);
        if (!ok) {
            // Adds to the per-address count only after a finished, failed check. The two counts
            // taken by Throttle simply stay.
            limiter_.Note("failed-address:" + key, l.FailedSignInsPerAddress);
            throw AccountError(AccountErrorCode::InvalidEmailOrPassword);
        }
        limiter_.Release(pairKey);
        limiter_.Release("failed-client:" + call.Client);
        std::optional<std::string> renewed;
        // The plain password is at hand only now, so an outdated hash is renewed at sign-in.
        // Hashing is slow and is done before the WriteScope opens, so that no transaction waits
        // for it.
        if (hasher_.NeedsRehash(*account->PasswordHash)) renewed = hasher_.Hash(password);
        // The renewed hash and the ticket are committed together or not at all.
        AccountStore::WriteScope write(store_);
        if (renewed) store_.SetPasswordHash(account->Id, *renewed);
        std::string ticket = NewTicket(account->Id);
        write.Commit();
        return SignInAnswer(*account, ticket, false, call.Body);
    } catch (const PasswordHasher::Busy&) {
        // Refused for load before the password was checked: no failure to count.
        if (!ok) {
            // Only the counts taken by Throttle are given back; failed-address has none to undo,
            // as Note runs after a finished check. When ok is true they were already released, and
            // a second Release would take back someone else's count.
            limiter_.Release(pairKey);
            limiter_.Release("failed-client:" + call.Client);
        }
        throw;
    }
}

// Signs in by device id and, with CreateAccount, makes the account on first use. Lookup, creation
// and ticket share one WriteScope, so a new account is not kept without its ticket.
json AccountService::LoginWithCustomId(Call& call) {
    std::string customId = RequiredCustomId(call.Body, "CustomId");
    bool create = OptionalBool(call.Body, "CreateAccount").value_or(false);
    CheckProfileRequest(call.Body);
    const AccountLimits& l = settings_.Limits;
    Throttle({{"sign-in-client:" + call.Client, l.SignInsPerClient},
              {"failed-client:" + call.Client, l.FailedSignInsPerClient}});
    auto key = keys_.CustomIdKey(customId);
    AccountStore::WriteScope write(store_);
    auto account = store_.FindByCustomIdKey(key);
    bool newlyCreated = false;
    if (!account) {
        // Leaves the failed-client count standing, so trying out unknown ids uses up the source's
        // failures.
        if (!create) throw AccountError(AccountErrorCode::AccountNotFound);
        // A device account is an account: it counts among the source's registrations.
        if (auto wait = limiter_.Admit({{"register-client:" + call.Client, l.RegistrationsPerClient}})) {
            // The registration limit refused the request, so it counts neither as a sign-in nor as
            // a failure.
            limiter_.Release("sign-in-client:" + call.Client);
            limiter_.Release("failed-client:" + call.Client);
            throw TooManyRequests(*wait);
        }
        AccountRecord fresh;
        fresh.Id = NewAccountId();
        // Stored in two forms: the key finds the account, and the sealed text lets GetAccountInfo
        // show the id again.
        fresh.CustomIdSealed = keys_.Seal(customId);
        auto outcome = store_.Create(fresh, std::nullopt, std::nullopt, key, NowMs());
        if (outcome == AccountStore::CreateOutcome::Created) {
            newlyCreated = true;
            Log::Info(platform::Format("[Accounts] Account created: {0}", fresh.Id));
        }
        // Read again whatever the outcome was: if the id was already taken, this finds its account
        // and the sign-in goes on with newlyCreated false. If there is still none, the client is
        // told to try later.
        account = store_.FindByCustomIdKey(key);
        if (!account) throw AccountError(AccountErrorCode::ServiceUnavailable);
    }
    std::string ticket = NewTicket(account->Id);
    write.Commit();
    // Released after the commit, so an attempt that fails in storage keeps its count.
    limiter_.Release("failed-client:" + call.Client);
    return SignInAnswer(*account, ticket, newlyCreated, call.Body);
}

// Creates an account with email and password and signs it in. The order is input, limit, cheap
// lookups, slow hash, then the transaction.
json AccountService::Register(Call& call) {
    std::string email = RequiredEmail(call.Body, "Email");
    std::string password = RequiredPassword(call.Body, "Password");
    std::optional<std::string> displayName;
    if (auto typed = OptionalText(call.Body, "DisplayName")) displayName = ValidDisplayName(*typed, "DisplayName");
    if (OptionalBool(call.Body, "RequireBothUsernameAndEmail").value_or(false)) {
        throw AccountError::Field("Username", "Accounts have no user name; register with an email address.");
    }
    const AccountLimits& l = settings_.Limits;
    // Taken before the lookups, so asking which addresses or names are taken uses up registrations
    // too. Only a busy hasher gives the count back.
    Throttle({{"register-client:" + call.Client, l.RegistrationsPerClient}});
    std::string key = InputRules::EmailKey(email);
    std::optional<std::string> nameKey;
    if (displayName) nameKey = InputRules::DisplayNameKey(*displayName);
    // Cheap checks first; the insert repeats them inside its transaction.
    if (store_.FindByEmailKey(key)) throw AccountError(AccountErrorCode::EmailAddressNotAvailable);
    if (nameKey && !store_.IsDisplayNameKeyFree(*nameKey)) throw AccountError(AccountErrorCode::NameNotAvailable);
    AccountRecord account;
    account.Id = NewAccountId();
    account.Email = email;
    try {
        // Hashed before the WriteScope opens, so that other writers do not wait for it. In that
        // time someone may take the name or address, which is why Create's outcome is checked
        // again below.
        account.PasswordHash = hasher_.Hash(password);
    } catch (const PasswordHasher::Busy&) {
        limiter_.Release("register-client:" + call.Client);  // refused for load: not a registration
        throw;
    }
    account.DisplayName = displayName;
    AccountStore::WriteScope write(store_);
    switch (store_.Create(account, key, nameKey, std::nullopt, NowMs())) {
        case AccountStore::CreateOutcome::Created: break;
        case AccountStore::CreateOutcome::NameTaken: throw AccountError(AccountErrorCode::NameNotAvailable);
        // Any outcome other than Created or NameTaken is answered as a taken address; a new value
        // in CreateOutcome would land here unnoticed.
        default: throw AccountError(AccountErrorCode::EmailAddressNotAvailable);
    }
    std::string ticket = NewTicket(account.Id);
    write.Commit();
    Log::Info(platform::Format("[Accounts] Account created: {0} for {1}", account.Id, InputRules::MaskAddress(email)));
    json answer{{"PlayFabId", account.Id}, {"SessionTicket", ticket}};
    // The answer's Username field carries the display name, as accounts here have no user name.
    if (displayName) answer["Username"] = *displayName;
    return answer;
}

// The name is checked before the ticket and the limits, so a malformed name is refused without
// using up a change.
json AccountService::UpdateDisplayName(Call& call) {
    std::string name = ValidDisplayName(RequiredText(call.Body, "DisplayName"), "DisplayName");
    AccountRecord account = RequireAccount(call);
    const AccountLimits& l = settings_.Limits;
    // Every change counts, a refused name too: changes are rare, and probing which names exist is not.
    Throttle({{"name-account:" + account.Id, l.DisplayNameChangesPerAccount},
              {"name-client:" + call.Client, l.DisplayNameChangesPerClient}});
    // False means that another account holds the name's key. The store gets both forms: the name
    // to show and the folded key to compare.
    if (!store_.SetDisplayName(account.Id, name, InputRules::DisplayNameKey(name))) {
        throw AccountError(AccountErrorCode::NameNotAvailable);
    }
    return json{{"DisplayName", name}};
}

// Gives a signed-in account with a confirmed address a token for the rooms service, which
// CheckRoomsToken later accepts for that account and application.
json AccountService::GetRoomsToken(Call& call) {
    std::string appId = RequiredText(call.Body, "PhotonApplicationId");
    AccountRecord account = RequireAccount(call);
    // The client's spelling may differ in case, but the session stores the configured spelling,
    // because CheckRoomsToken compares it exactly.
    if (!platform::EqualsIgnoreCase(appId, settings_.RoomsApplicationId)) {
        throw AccountError::Field("PhotonApplicationId", "The application id is not this service's.");
    }
    // An account that never asked for confirmation has no status at all, which also differs from
    // confirmed and is refused.
    if (account.ContactStatus != AccountStore::StatusConfirmed) throw AccountError(AccountErrorCode::EmailNotVerified);
    std::string token = SecretKeys::NewToken();
    int64_t now = NowMs();
    // Tied to the asking ticket, so that signing out ends it too.
    store_.AddSession(keys_.TokenKey(token), account.Id, SessionKind::RoomsToken, settings_.RoomsApplicationId, now,
                      now + RoomsTokenLifeMs, keys_.TokenKey(*call.Ticket));
    return json{{"PhotonCustomAuthenticationToken", token}};
}

json AccountService::GetAccountInfo(Call& call) {
    AccountRecord account = RequireAccount(call);
    return json{{"AccountInfo", AccountInfoJson(account, true)}};
}

json AccountService::LinkCustomId(Call& call) {
    std::string customId = RequiredCustomId(call.Body, "CustomId");
    bool force = OptionalBool(call.Body, "ForceLink").value_or(false);
    AccountRecord account = RequireAccount(call);
    // Only Taken is refused; the other outcomes answer {}. Whether an id held by another account
    // may move is decided by the store, from the force flag.
    if (store_.LinkCustomId(account.Id, keys_.CustomIdKey(customId), keys_.Seal(customId), force) ==
        AccountStore::LinkOutcome::Taken) {
        throw AccountError(AccountErrorCode::CustomIdNotAvailable);
    }
    return json::object();
}

// Starts confirmation of the sign-in address by mail. The token is in the link in plain form,
// while the store gets its key, so a lost mail needs a new link.
json AccountService::AddOrUpdateContactEmail(Call& call) {
    std::string email = RequiredEmail(call.Body, "EmailAddress");
    AccountRecord account = RequireAccount(call);
    std::string key = InputRules::EmailKey(email);
    // Only the sign-in address: confirming another address would prove nothing about this account.
    if (!account.Email || InputRules::EmailKey(*account.Email) != key) {
        throw AccountError::Field("EmailAddress", "Only the account's sign-in address can be its contact address.");
    }
    // A confirmed address answers success at once: no mail, no new link, and nothing counted
    // against the mail limits.
    if (account.ContactStatus == AccountStore::StatusConfirmed) return json::object();
    const AccountLimits& l = settings_.Limits;
    // Two windows follow the address and one the source, so one mailbox is protected even when
    // requests come from many clients.
    Throttle({{"mail-address:" + key, l.MailsPerAddress},
              {"mail-address-daily:" + key, l.MailsPerAddressDaily},
              {"mail-client:" + call.Client, l.MailsPerClient}});
    std::string token = SecretKeys::NewToken();
    // The mail is written inside the transaction: when it cannot be written, the link is not kept.
    AccountStore::WriteScope write(store_);
    store_.AddLink(keys_.TokenKey(token), account.Id, LinkKind::Verify, key, NowMs() + VerifyLinkLifeMs);
    // With ConfirmAtOnce the address is confirmed right here, without waiting for the link; the
    // mail is written all the same.
    store_.SetContactStatus(account.Id, settings_.ConfirmAtOnce ? AccountStore::StatusConfirmed : AccountStore::StatusPending);
    // Goes to the stored address, not to the spelling in this request, which matched only by its
    // key.
    WriteMail(*account.Email, "Confirm your Kelvo email address",
              "Hello,\r\n\r\nOpen this link to confirm the email address of your Kelvo account:\r\n\r\n" + LinkBase() +
                  "/account/verify?token=" + token +
                  "\r\n\r\nThe link works once, for 24 hours. If you did not ask for it, ignore this mail.\r\n");
    write.Commit();
    return json::object();
}

// Answers {} whether or not the address has an account, and mails a reset link if it has. The
// title and template ids must match the settings exactly, and a mismatch is refused before
// anything is counted.
json AccountService::SendRecoveryEmail(Call& call) {
    std::string email = RequiredEmail(call.Body, "Email");
    if (RequiredText(call.Body, "TitleId") != settings_.TitleId) {
        throw AccountError::Field("TitleId", "The title id is not this service's.");
    }
    if (RequiredText(call.Body, "EmailTemplateId") != settings_.EmailTemplateId) {
        throw AccountError::Field("EmailTemplateId", "The template id is not this service's.");
    }
    std::string key = InputRules::EmailKey(email);
    const AccountLimits& l = settings_.Limits;
    // Unknown addresses count like known ones, so the limits say nothing about which exist.
    Throttle({{"mail-address:" + key, l.MailsPerAddress},
              {"mail-address-daily:" + key, l.MailsPerAddressDaily},
              {"mail-client:" + call.Client, l.MailsPerClient}});
    auto account = store_.FindByEmailKey(key);
    // Guards both uses below: account->Id for the link row and the stored address for the mail.
    const bool known = account && account->Email;
    // Both paths do the same work, so the time of the answer says nothing about which addresses have an
    // account: a link row is written and committed and the mail is written. For an unknown address the row
    // goes again before the commit and the mail is not delivered.
    std::string token = SecretKeys::NewToken();
    auto tokenKey = keys_.TokenKey(token);
    AccountStore::WriteScope write(store_);
    if (known) {
        store_.AddLink(tokenKey, account->Id, LinkKind::Reset, key, NowMs() + ResetLinkLifeMs);
    } else {
        store_.AddAndDropLink(tokenKey, LinkKind::Reset, key, NowMs() + ResetLinkLifeMs);
    }
    // A known account is mailed at its stored address; otherwise the typed one fills the mail,
    // which is written but not delivered. The last argument makes the difference.
    WriteMail(known ? *account->Email : email, "Reset your Kelvo password",
              "Hello,\r\n\r\nOpen this link to choose a new password for your Kelvo account:\r\n\r\n" + LinkBase() +
                  "/account/reset?token=" + token +
                  "\r\n\r\nThe link works once, for 1 hour. If you did not ask for it, ignore this mail: your "
                  "password stays as it is.\r\n",
              known);
    write.Commit();
    return json::object();
}

// Without Keys the whole title data is sent; an empty list gives an empty Data. Unknown keys are
// skipped and repeats collapse: with only "a" configured, ["a","a","b"] returns just "a".
json AccountService::GetTitleData(Call& call) {
    const json* keys = Field(call.Body, "Keys");
    if (keys && !keys->is_array()) throw AccountError::Field("Keys", "The field must be a list of texts.");
    if (keys) {
        // The whole list is checked before the answer is built, so one bad entry refuses the
        // request and k.get below cannot meet another type.
        for (const auto& k : *keys) {
            if (!k.is_string()) throw AccountError::Field("Keys", "The field must be a list of texts.");
        }
    }
    RequireAccount(call);
    json data = json::object();
    if (!keys) {
        for (const auto& [k, v] : settings_.TitleData) data[k] = v;
    } else {
        for (const auto& k : *keys) {
            auto it = settings_.TitleData.find(k.get<std::string>());
            if (it != settings_.TitleData.end()) data[it->first] = it->second;
        }
    }
    return json{{"Data", data}};
}

json AccountService::SignOut(Call& call) {
    RequireAccount(call);
    // The ticket and the rooms tokens it was given: none of them works once the user has signed out.
    store_.RemoveSession(keys_.TokenKey(*call.Ticket));
    return json::object();
}

// Lets a failed write throw to the caller, whose WriteScope then ends without Commit. An
// undelivered mail gets no log line, and a delivered one is logged with its address masked.
std::string AccountService::WriteMail(const std::string& to, const std::string& subject, const std::string& text,
                                      bool deliver) {
    std::string file = mail_.Write(to, subject, text, deliver);
    if (deliver) Log::Info(platform::Format("[Accounts] Mail written: {0} to {1}", file, InputRules::MaskAddress(to)));
    return file;
}

// Shows the confirmation form and leaves the link unused; ConfirmAddress does the confirming. A
// mail program that merely opens the link therefore does not use it up. The page handlers catch
// their own exceptions, as they do not run inside HandleRequest.
AccountAnswer AccountService::VerifyPage(std::string_view token) {
    try {
        if (!token.empty() && token.size() <= MaxTokenLength &&
            store_.ValidLink(keys_.TokenKey(token), LinkKind::Verify, NowMs())) {
            return Page(200, LinkPages::ConfirmForm(token));
        }
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Link page failure: {0}", e.what()));
        // Same page text as for an invalid link, but status 503 tells a storage failure from a bad
        // token.
        return Page(503, LinkPages::InvalidLink());
    }
    return Page(404, LinkPages::InvalidLink());
}

// Checking and using the link is one store call, so nothing can come between the two. An expired,
// used or unknown link gives the same 404 page.
AccountAnswer AccountService::ConfirmAddress(std::string_view token) {
    try {
        if (!token.empty() && token.size() <= MaxTokenLength && store_.ConfirmWithLink(keys_.TokenKey(token), NowMs())) {
            Log::Info("[Accounts] Email address confirmed");
            return Page(200, LinkPages::Confirmed());
        }
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Link page failure: {0}", e.what()));
        return Page(503, LinkPages::InvalidLink());
    }
    return Page(404, LinkPages::InvalidLink());
}

// Asks for a Reset link by kind, so the token from a confirmation mail does not open the password
// form.
AccountAnswer AccountService::ResetPage(std::string_view token) {
    try {
        if (!token.empty() && token.size() <= MaxTokenLength &&
            store_.ValidLink(keys_.TokenKey(token), LinkKind::Reset, NowMs())) {
            return Page(200, LinkPages::ResetForm(token));
        }
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Link page failure: {0}", e.what()));
        return Page(503, LinkPages::InvalidLink());
    }
    return Page(404, LinkPages::InvalidLink());
}

// Sets a new password by mail link. The link is used up only in the last step, so two differing
// passwords or one that breaks the rules bring the form back with the same token for another try.
AccountAnswer AccountService::ApplyReset(std::string_view token, std::string_view password, std::string_view confirm) {
    try {
        if (token.empty() || token.size() > MaxTokenLength) return Page(404, LinkPages::InvalidLink());
        auto key = keys_.TokenKey(token);
        // Checked before the password is hashed, so made-up tokens cost a lookup and not a slow
        // hash.
        if (!store_.ValidLink(key, LinkKind::Reset, NowMs())) return Page(404, LinkPages::InvalidLink());
        if (password != confirm) return Page(400, LinkPages::ResetForm(token, "The two passwords differ."));
        std::string why;
        if (!InputRules::Password(password, why)) return Page(400, LinkPages::ResetForm(token, why));
        // The link may have run out or been used while the hash was computed, so the store decides
        // again; false means that this request did not change the password.
        if (!store_.ResetWithLink(key, NowMs(), hasher_.Hash(password))) return Page(404, LinkPages::InvalidLink());
        Log::Info("[Accounts] Password reset through a mail link");
        return Page(200, LinkPages::ResetDone());
    } catch (const PasswordHasher::Busy&) {
        // The hasher gave up before ResetWithLink ran, so the link is still good and the form is
        // offered again.
        return Page(503, LinkPages::ResetForm(token, "The service is busy. Please try again in a moment."));
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Link page failure: {0}", e.what()));
        return Page(503, LinkPages::InvalidLink());
    }
}

// Looks up a ticket and passes on the use time and the idle cutoff: at now = 100,000,000 the
// cutoff is 13,600,000. Storage failures are thrown, and the two callers treat them differently.
std::optional<std::string> AccountService::TicketAccount(std::string_view ticket) {
    if (ticket.empty() || ticket.size() > MaxTokenLength) return std::nullopt;
    int64_t now = NowMs();
    return store_.TouchTicket(keys_.TokenKey(ticket), now, now - TicketIdleMs);
}

// For other services, which get no exception: a storage failure is logged and looks like an
// unknown ticket, so trouble in the database lets nobody in.
std::optional<std::string> AccountService::AccountForTicket(std::string_view ticket) {
    try {
        return TicketAccount(ticket);
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Storage failure checking a ticket: {0}", e.what()));
        return std::nullopt;
    }
}

// The token must belong to the named account and to the configured application; a mismatch is
// Rejected even if the token itself exists.
platform::RoomsAuthOutcome AccountService::CheckRoomsToken(std::string_view accountId, std::string_view token) {
    using platform::RoomsAuthOutcome;
    if (token.empty() || token.size() > MaxTokenLength) return RoomsAuthOutcome::Rejected;
    try {
        auto record = store_.FindRoomsToken(keys_.TokenKey(token));
        if (!record || record->AccountId != accountId || record->ApplicationId != settings_.RoomsApplicationId) {
            return RoomsAuthOutcome::Rejected;
        }
        // Expired is told apart only once owner and application match. The end itself is already
        // too late: with ExpiresMs 5000, a check at 5000 gives Expired.
        return record->ExpiresMs > NowMs() ? RoomsAuthOutcome::Accepted : RoomsAuthOutcome::Expired;
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Storage failure checking a rooms token: {0}", e.what()));
        return RoomsAuthOutcome::Rejected;
    }
}

// A name that breaks the rules or a storage failure both answer false. True is only a hint, as
// someone may take the name right after; Create and SetDisplayName decide.
bool AccountService::IsDisplayNameFree(std::string_view displayName) {
    std::string why;
    auto name = InputRules::DisplayName(displayName, why);
    if (!name) return false;
    try {
        return store_.IsDisplayNameKeyFree(InputRules::DisplayNameKey(*name));
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Storage failure checking a display name: {0}", e.what()));
        return false;
    }
}

std::optional<std::string> AccountService::DisplayNameOf(std::string_view accountId) {
    try {
        auto account = store_.FindById(std::string(accountId));
        // An unknown account, one without a name and one with an empty name look the same to the
        // caller, who needs a fallback for nullopt.
        if (!account || !account->DisplayName || account->DisplayName->empty()) return std::nullopt;
        return account->DisplayName;
    } catch (const std::exception& e) {
        Log::Error(platform::Format("[Accounts] Storage failure reading a display name: {0}", e.what()));
        return std::nullopt;
    }
}

}  // namespace kelvo::server::accounts
