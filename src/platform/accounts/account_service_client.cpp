// The account service's requests over HTTP and JSON.
#include "platform/accounts/account_service_client.h"

#include <nlohmann/json.hpp>

namespace kelvo::platform::accounts {

namespace {

using nlohmann::json;

// --- reading answers: a missing or mistyped optional part reads as absent ---

std::optional<std::string> OptText(const json& object, const char* key) {
    // On a value that is not a JSON object, find returns end(), so this reads as absent instead of
    // throwing. The is_string test is needed because get<std::string> throws on another type; a
    // number or null under the key reads as absent too.
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// For fields the result types hold as plain strings: absent, mistyped and empty all come back as
// "". Use OptText where the caller must tell absent from empty.
std::string Text(const json& object, const char* key) { return OptText(object, key).value_or(std::string()); }

// The pointer returned points into the given object, so use it only while that object lives and is
// unchanged. nullptr covers both a missing key and a value of another type, which lets callers
// test and bind in one if.
const json* OptObject(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

// An absent section leaves its optional unset. A section that is present but lacks its field is
// set with an empty optional inside, so callers have two levels to check.
UserAccountInfo ReadAccountInfo(const json& j) {
    UserAccountInfo info;
    info.PlayFabId = Text(j, "PlayFabId");
    if (const json* title = OptObject(j, "TitleInfo")) info.TitleInfo = UserTitleInfo{OptText(*title, "DisplayName")};
    if (const json* priv = OptObject(j, "PrivateInfo")) info.PrivateInfo = UserPrivateAccountInfo{OptText(*priv, "Email")};
    if (const json* custom = OptObject(j, "CustomIdInfo")) info.CustomIdInfo = UserCustomIdInfo{OptText(*custom, "CustomId")};
    return info;
}

// Reads leniently: a login answer with parts missing still gives a result. SessionTicket is then
// "", which SetTicket ignores.
LoginResult ReadLogin(const json& j) {
    LoginResult result;
    result.PlayFabId = Text(j, "PlayFabId");
    result.SessionTicket = Text(j, "SessionTicket");
    auto created = j.find("NewlyCreated");
    // The type test comes before get<bool>, which throws on a non-boolean; a missing or mistyped
    // flag counts as false.
    result.NewlyCreated = created != j.end() && created->is_boolean() && created->get<bool>();
    if (const json* payload = OptObject(j, "InfoResultPayload")) {
        GetPlayerCombinedInfoResultPayload info;
        if (const json* profile = OptObject(*payload, "PlayerProfile")) {
            PlayerProfileModel model;
            model.PlayerId = Text(*profile, "PlayerId");
            model.DisplayName = OptText(*profile, "DisplayName");
            auto contacts = profile->find("ContactEmailAddresses");
            // An empty array gives a set but empty list, while a missing or mistyped one leaves
            // ContactEmailAddresses unset.
            if (contacts != profile->end() && contacts->is_array()) {
                std::vector<ContactEmailInfoModel> list;
                for (const auto& entry : *contacts) {
                    if (!entry.is_object()) continue;
                    ContactEmailInfoModel contact;
                    contact.EmailAddress = OptText(entry, "EmailAddress");
                    auto status = entry.find("VerificationStatus");
                    if (status != entry.end() && status->is_number_integer()) {
                        int value = status->get<int>();
                        // The range is checked before the cast so that only the three named
                        // statuses are stored. A 3, for example, is dropped and the contact stays
                        // in the list with the status it was constructed with.
                        if (value >= 0 && value <= 2) contact.VerificationStatus = static_cast<EmailVerificationStatus>(value);
                    }
                    list.push_back(std::move(contact));
                }
                model.ContactEmailAddresses = std::move(list);
            }
            info.PlayerProfile = std::move(model);
        }
        if (const json* account = OptObject(*payload, "AccountInfo")) info.AccountInfo = ReadAccountInfo(*account);
        result.InfoResultPayload = std::move(info);
    }
    return result;
}

// params must hold a value, as it is dereferenced unchecked; both login methods test it first.
// ProfileConstraints is written only when set, so the service sees no key for it otherwise.
json WriteInfoRequest(const std::optional<GetPlayerCombinedInfoRequestParams>& params) {
    json j = json::object();
    j["GetPlayerProfile"] = params->GetPlayerProfile;
    j["GetUserAccountInfo"] = params->GetUserAccountInfo;
    if (params->ProfileConstraints) {
        j["ProfileConstraints"] = {{"ShowDisplayName", params->ProfileConstraints->ShowDisplayName},
                                   {"ShowContactEmailAddresses", params->ProfileConstraints->ShowContactEmailAddresses}};
    }
    return j;
}

// HttpCode is a fixed 400 whatever really happened, so a gateway's 503 reaches the caller as 400.
// The message alone tells the causes apart.
AccountServiceError Unavailable(std::string message) {
    AccountServiceError error;
    error.HttpCode = 400;
    error.ErrorCode = AccountServiceError::ServiceUnavailableCode;
    error.ErrorName = AccountServiceError::ServiceUnavailableName;
    error.ErrorMessage = std::move(message);
    return error;
}

// Sets no ErrorCode, so callers recognise this error by its name; status is passed through as
// received.
AccountServiceError InvalidAnswer(int status) {
    AccountServiceError error;
    error.HttpCode = status;
    error.ErrorName = AccountServiceClient::InvalidAnswerErrorName;
    error.ErrorMessage = "The account service sent an answer that could not be read";
    return error;
}

// The service's error body, or absent when the body is not one.
std::optional<AccountServiceError> ReadError(int status, const json& body) {
    // A body that failed to parse is a discarded json value, which is not an object, so callers
    // may pass the result of a non-throwing parse straight in.
    if (!body.is_object()) return std::nullopt;
    auto code = body.find("errorCode");
    auto name = body.find("error");
    bool hasCode = code != body.end() && code->is_number_integer();
    bool hasName = name != body.end() && name->is_string() && !name->get<std::string>().empty();
    // One of the two marks is enough: {"errorCode": 1000} counts as an error body and so does
    // {"error": "X"}, but {"error": ""} or a lone errorMessage does not.
    if (!hasCode && !hasName) return std::nullopt;
    AccountServiceError error;
    error.HttpCode = status;
    if (hasCode) error.ErrorCode = code->get<int>();
    if (hasName) error.ErrorName = name->get<std::string>();
    error.ErrorMessage = Text(body, "errorMessage");
    if (const json* details = OptObject(body, "errorDetails")) {
        std::map<std::string, std::vector<std::string>> map;
        for (auto it = details->begin(); it != details->end(); ++it) {
            std::vector<std::string> values;
            // Values become lists of strings: {"Email": ["a", 5], "Name": "b", "X": 7} gives Email
            // [a], Name [b] and X with an empty list. The key is kept even when nothing under it
            // was readable.
            if (it->is_array()) {
                for (const auto& v : *it) {
                    if (v.is_string()) values.push_back(v.get<std::string>());
                }
            } else if (it->is_string()) {
                values.push_back(it->get<std::string>());
            }
            map.emplace(it.key(), std::move(values));
        }
        error.ErrorDetails = std::move(map);
    }
    return error;
}

// Builds the success handler that Post expects. R is spelled out by the callers because it cannot
// be deduced from a lambda passed as std::function. Exactly one path is taken per answer: onError
// for an unreadable one, else before and then onResult.
template <class R>
std::function<void(const std::string&)> Decode(std::function<R(const json&)> read,
                                                IAccountServiceClient::ResultCallback<R> onResult,
                                                IAccountServiceClient::ErrorCallback onError,
                                                std::function<void(const R&)> before = {}) {
    return [read = std::move(read), onResult = std::move(onResult), onError = std::move(onError),
            before = std::move(before)](const std::string& answer) {
        // With exceptions turned off, bad JSON gives a discarded value. The object test below
        // therefore catches broken text, an empty body and valid JSON of another kind, such as [].
        json body = json::parse(answer, nullptr, false);
        if (!body.is_object()) {
            if (onError) onError(InvalidAnswer(200));
            return;
        }
        R result = read(body);
        // before runs ahead of onResult so that the client's state is already updated when the
        // caller reacts: after a login, the ticket is stored and onResult can send a request that
        // needs it.
        if (before) before(result);
        if (onResult) onResult(result);
    };
}

// Ignores the content, but Decode has already insisted on a JSON object, so an operation without a
// result must still answer at least {}.
EmptyResult ReadEmpty(const json&) { return {}; }

}  // namespace

// The switch has no default, so a value outside the enumerators falls through to its number: 7
// gives "7".
std::string ToString(EmailVerificationStatus status) {
    switch (status) {
        case EmailVerificationStatus::Unverified: return "Unverified";
        case EmailVerificationStatus::Pending: return "Pending";
        case EmailVerificationStatus::Confirmed: return "Confirmed";
    }
    return std::to_string(static_cast<int>(status));
}

// The trailing slash is added once here because Post and ForgetAllCredentials append "v1/"
// directly: a base ending in "/account" gives "/account/v1/SignOut". An empty address is left
// empty, since back() needs at least one character.
AccountServiceClient::AccountServiceClient(AccountServiceClientSettings settings, std::shared_ptr<HttpClient> http)
    : settings_(std::move(settings)), http_(std::move(http)), alive_(std::make_shared<int>(0)) {
    if (!settings_.BaseAddress.empty() && settings_.BaseAddress.back() != '/') settings_.BaseAddress += '/';
}

AccountServiceClient::~AccountServiceClient() = default;

// Absent means that an HTTP answer came and its status and body decide; Post calls this first and
// goes on only then.
std::optional<AccountServiceError> AccountServiceClient::TransportError(const HttpResponse& response) {
    switch (response.Outcome) {
        case HttpOutcome::Answered:
            // A gateway answering for a service that is down, with a page of its own.
            if (response.Status == 502 || response.Status == 503 || response.Status == 504) {
                // A 503 whose body is a service error returns absent, so Post reports the
                // service's own code and name. A 503 with an HTML page becomes Unavailable. Other
                // statuses, 500 included, are never turned into Unavailable here.
                json body = json::parse(response.Body, nullptr, false);
                if (!ReadError(response.Status, body)) return Unavailable("The account service is not available");
            }
            return std::nullopt;
        // Both outcomes concern the configured address, so they get HTTP 0 and their own names
        // instead of Unavailable, which would suggest that trying again could help.
        case HttpOutcome::InvalidAddress:
        case HttpOutcome::Refused: {
            AccountServiceError error;
            error.HttpCode = 0;
            bool invalid = response.Outcome == HttpOutcome::InvalidAddress;
            error.ErrorName = invalid ? InvalidAddressErrorName : InsecureAddressErrorName;
            error.ErrorMessage = invalid ? "The account service address is not valid"
                                         : "The account service must be reached over https";
            return error;
        }
        case HttpOutcome::TimedOut: return Unavailable("The account service did not answer in time");
        case HttpOutcome::TlsFailed: return Unavailable("The secure connection to the account service failed");
        case HttpOutcome::ConnectionFailed: return Unavailable("The account service could not be reached");
    }
    // Reached only by a value outside the enumerators handled above; it reads as a failed
    // connection.
    return Unavailable("The account service could not be reached");
}

// Common path of the operations that report back. onSuccess gets the raw body and must be
// callable, as it is called unchecked; onError may be empty. The operations pass onError twice, to
// Decode for unreadable success answers and here for failures.
void AccountServiceClient::Post(const std::string& operation, std::string body, bool withTicket,
                                std::function<void(const std::string&)> onSuccess, ErrorCallback onError) {
    HttpRequest request;
    request.Method = HttpMethod::Post;
    request.Url = settings_.BaseAddress + "v1/" + operation;
    request.Body = std::move(body);
    if (withTicket) {
        // The ticket is taken when the request is built, so a later login or sign-out does not
        // change a request under way. Without a ticket the request still goes out, just without
        // the header, and the service decides.
        if (auto ticket = SessionTicket()) request.Headers.emplace_back(TicketHeader, *ticket);
    }
    http_->SendAsync(
        std::move(request),
        [onSuccess = std::move(onSuccess), onError = std::move(onError)](HttpResponse response) {
            if (auto transport = TransportError(response)) {
                if (onError) onError(*transport);
                return;
            }
            // Any 2xx is success. Everything else, redirects included, is read as an error: 404
            // with an error body gives that error, 404 with plain text gives InvalidAnswer(404).
            if (response.Status >= 200 && response.Status <= 299) {
                onSuccess(response.Body);
                return;
            }
            json parsed = json::parse(response.Body, nullptr, false);
            auto error = ReadError(response.Status, parsed);
            if (onError) onError(error ? *error : InvalidAnswer(response.Status));
        },
        alive_);
}

void AccountServiceClient::SetTicket(const std::string& ticket) {
    std::lock_guard lock(mutex_);
    // An empty ticket is ignored, so ticket_ is either absent or non-empty, which is what
    // IsClientLoggedIn relies on. A ticket held earlier then stays in place.
    if (ticket.empty()) return;
    ticket_ = ticket;
}

// Tells only that a ticket is held here; whether the service still accepts it shows in the next
// answer.
bool AccountServiceClient::IsClientLoggedIn() const {
    std::lock_guard lock(mutex_);
    return ticket_.has_value();
}

// Returns a copy made under the lock, so the caller can use it while another thread replaces the
// ticket.
std::optional<std::string> AccountServiceClient::SessionTicket() const {
    std::lock_guard lock(mutex_);
    return ticket_;
}

// The client counts as signed out as soon as the swap is done, whatever becomes of the request.
// Taking the ticket out under the lock also means that of two concurrent calls only one sends a
// sign-out.
void AccountServiceClient::ForgetAllCredentials() {
    std::optional<std::string> ticket;
    {
        std::lock_guard lock(mutex_);
        ticket.swap(ticket_);
    }
    if (!ticket) return;
    // Built by hand because Post would look up ticket_, which is empty by now; the service needs
    // the old ticket. The lock is already released, and no callback is given, so the outcome goes
    // unreported.
    HttpRequest request;
    request.Url = settings_.BaseAddress + "v1/SignOut";
    request.Body = "{}";
    request.Headers.emplace_back(TicketHeader, *ticket);
    http_->SendAsync(std::move(request), nullptr, alive_);
}

// Sent without a ticket, since this call obtains one. The hook stores it before onResult runs.
// onError is copied into Decode, not moved, because Post takes it as well.
void AccountServiceClient::LoginWithCustomID(const LoginWithCustomIDRequest& request, ResultCallback<LoginResult> onResult,
                                             ErrorCallback onError) {
    json body = {{"CustomId", request.CustomId}, {"CreateAccount", request.CreateAccount}};
    if (request.InfoRequestParameters) body["InfoRequestParameters"] = WriteInfoRequest(request.InfoRequestParameters);
    // The hook captures this, so it must not run once the client is destroyed; Post hands alive_
    // to SendAsync along with the callback.
    Post("LoginWithCustomID", body.dump(), false,
         Decode<LoginResult>(ReadLogin, std::move(onResult), onError,
                             [this](const LoginResult& r) { SetTicket(r.SessionTicket); }),
         onError);
}

void AccountServiceClient::LoginWithEmailAddress(const LoginWithEmailAddressRequest& request,
                                                 ResultCallback<LoginResult> onResult, ErrorCallback onError) {
    json body = {{"Email", request.Email}, {"Password", request.Password}};
    if (request.InfoRequestParameters) body["InfoRequestParameters"] = WriteInfoRequest(request.InfoRequestParameters);
    Post("LoginWithEmailAddress", body.dump(), false,
         Decode<LoginResult>(ReadLogin, std::move(onResult), onError,
                             [this](const LoginResult& r) { SetTicket(r.SessionTicket); }),
         onError);
}

// A registration also signs in: the returned ticket is stored just as after a login. DisplayName
// is left out of the body when unset, not sent as null.
void AccountServiceClient::RegisterPlayFabUser(const RegisterPlayFabUserRequest& request,
                                               ResultCallback<RegisterPlayFabUserResult> onResult, ErrorCallback onError) {
    json body = {{"Email", request.Email},
                 {"Password", request.Password},
                 {"RequireBothUsernameAndEmail", request.RequireBothUsernameAndEmail}};
    if (request.DisplayName) body["DisplayName"] = *request.DisplayName;
    auto read = [](const json& j) {
        return RegisterPlayFabUserResult{Text(j, "PlayFabId"), Text(j, "SessionTicket"), OptText(j, "Username")};
    };
    Post("RegisterPlayFabUser", body.dump(), false,
         Decode<RegisterPlayFabUserResult>(read, std::move(onResult), onError,
                                           [this](const RegisterPlayFabUserResult& r) { SetTicket(r.SessionTicket); }),
         onError);
}

void AccountServiceClient::UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                                      ResultCallback<UpdateUserTitleDisplayNameResult> onResult,
                                                      ErrorCallback onError) {
    json body = {{"DisplayName", request.DisplayName}};
    // The name is read back from the answer, so the caller gets what the service reports and not
    // an echo of the request; it may be absent.
    auto read = [](const json& j) { return UpdateUserTitleDisplayNameResult{OptText(j, "DisplayName")}; };
    Post("UpdateUserTitleDisplayName", body.dump(), true,
         Decode<UpdateUserTitleDisplayNameResult>(read, std::move(onResult), onError), onError);
}

void AccountServiceClient::GetPhotonAuthenticationToken(const GetPhotonAuthenticationTokenRequest& request,
                                                        ResultCallback<GetPhotonAuthenticationTokenResult> onResult,
                                                        ErrorCallback onError) {
    json body = {{"PhotonApplicationId", request.PhotonApplicationId}};
    // An answer without the token still goes to onResult with an empty optional, so the caller has
    // to check it before use.
    auto read = [](const json& j) {
        return GetPhotonAuthenticationTokenResult{OptText(j, "PhotonCustomAuthenticationToken")};
    };
    Post("GetPhotonAuthenticationToken", body.dump(), true,
         Decode<GetPhotonAuthenticationTokenResult>(read, std::move(onResult), onError), onError);
}

// The request's fields are not used: the account is identified by the ticket header alone, and the
// body is an empty object.
void AccountServiceClient::GetAccountInfo(const GetAccountInfoRequest&, ResultCallback<GetAccountInfoResult> onResult,
                                          ErrorCallback onError) {
    auto read = [](const json& j) {
        GetAccountInfoResult result;
        if (const json* info = OptObject(j, "AccountInfo")) result.AccountInfo = ReadAccountInfo(*info);
        return result;
    };
    Post("GetAccountInfo", "{}", true, Decode<GetAccountInfoResult>(read, std::move(onResult), onError), onError);
}

void AccountServiceClient::LinkCustomID(const LinkCustomIDRequest& request, ResultCallback<EmptyResult> onResult,
                                        ErrorCallback onError) {
    json body = {{"CustomId", request.CustomId}, {"ForceLink", request.ForceLink}};
    Post("LinkCustomID", body.dump(), true, Decode<EmptyResult>(ReadEmpty, std::move(onResult), onError), onError);
}

void AccountServiceClient::AddOrUpdateContactEmail(const AddOrUpdateContactEmailRequest& request,
                                                   ResultCallback<EmptyResult> onResult, ErrorCallback onError) {
    json body = {{"EmailAddress", request.EmailAddress}};
    Post("AddOrUpdateContactEmail", body.dump(), true, Decode<EmptyResult>(ReadEmpty, std::move(onResult), onError),
         onError);
}

// Goes out without the ticket, so it works for a player who is signed out. The template id is sent
// only when given.
void AccountServiceClient::SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request,
                                                    ResultCallback<EmptyResult> onResult, ErrorCallback onError) {
    json body = {{"Email", request.Email}, {"TitleId", request.TitleId}};
    if (request.EmailTemplateId) body["EmailTemplateId"] = *request.EmailTemplateId;
    Post("SendAccountRecoveryEmail", body.dump(), false, Decode<EmptyResult>(ReadEmpty, std::move(onResult), onError),
         onError);
}

void AccountServiceClient::GetTitleData(const GetTitleDataRequest& request, ResultCallback<GetTitleDataResult> onResult,
                                        ErrorCallback onError) {
    // Started as an object because a default json value is null and would be sent as "null";
    // without Keys the body is {}.
    json body = json::object();
    if (request.Keys) body["Keys"] = *request.Keys;
    auto read = [](const json& j) {
        GetTitleDataResult result;
        if (const json* data = OptObject(j, "Data")) {
            std::map<std::string, std::string> map;
            for (auto it = data->begin(); it != data->end(); ++it) {
                // Non-string entries are skipped: {"a": "1", "b": 2} gives only a. Data stays
                // unset when the answer has no such object, unlike an empty map for an empty one.
                if (it->is_string()) map.emplace(it.key(), it->get<std::string>());
            }
            result.Data = std::move(map);
        }
        return result;
    };
    Post("GetTitleData", body.dump(), true, Decode<GetTitleDataResult>(read, std::move(onResult), onError), onError);
}

}  // namespace kelvo::platform::accounts
