// The account front's operations as coroutines on the main thread.
#include "online/auth/play_fab_auth_service.h"

#include <typeinfo>

#include "online/auth/app_version.h"
#include "online/auth/email_log_mask.h"
#include "presentation/settings/preference_keys.h"
#include "platform/accounts/account_service_defaults.h"
#include "platform/core/format.h"
#include "platform/core/guid.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/thread_pool.h"
#include "platform/prefs/preferences.h"
#include "platform/services/build_info.h"
#include "platform/tasks/task_delay.h"

// Every awaited task is first given a name: GCC 12 mishandles temporaries with destructors (lambdas,
// initializer lists, tasks) inside a co_await expression, destroying some twice.

namespace kelvo_ui::Auth {

namespace accounts = kelvo::platform::accounts;
using accounts::AccountServiceError;
using accounts::IAccountServiceClient;
using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::OperationCanceledException;
using kelvo::platform::TaskCompletionSource;
using kelvo::platform::TimeSpan;

namespace {

// Turns the account client's callback requests into awaitable tasks and builds the sign-in,
// registration, mail and version operations from them. Request adapts most client calls;
// LoginEmailAttemptAsync does its own wiring because it holds transport failures back for a while.
// The public operations await these requests one after another, the sign-in or registration first,
// and fill an AuthState from the answers. The device id in the preferences links them: LoginAsync
// and LoginWithEmailAsync create it when missing, and SilentLoginWithDeviceAsync works only once
// it is there.
constexpr const char* DefaultDisplayName = "Player";

template <class R>
using Sender = std::function<void(IAccountServiceClient::ResultCallback<R>, IAccountServiceClient::ErrorCallback)>;

// One request: answered by the service, failed with its error converted, or cancelled by the token (the
// request already sent is not withdrawn).
template <class R>
Task<R> Request(CancellationToken cancellationToken, Sender<R> send,
                std::function<void(const AccountServiceError&)> onError = {}) {
    // A token cancelled beforehand ends the request here, before anything is sent.
    cancellationToken.ThrowIfCancellationRequested();
    // The callbacks hold copies of this source that share one outcome, so they may still run after
    // this coroutine has ended. The first of result, error and cancellation decides; the later
    // ones change nothing.
    TaskCompletionSource<R> done;
    auto registration = cancellationToken.Register([done] { done.TrySetCanceled(); });
    send([done](const R& result) { done.TrySetResult(result); },
         [done, onError](const AccountServiceError& error) {
             // The hook runs before the failure is set, so its log lines come ahead of whatever
             // the awaiting operation logs about the same failure.
             if (onError) onError(error);
             done.TrySetException(PlayFabAuthService::ToAuthException(error));
         });
    Task<R> answer = done.GetTask();
    co_return co_await answer;
}

// Either the task or the delay; the raced task goes on and a late end of it is ignored.
template <class T>
Task<T> WithTimeout(Task<T> task, int timeoutMs) {
    TaskCompletionSource<T> race;
    // Result() rethrows what the task failed with, and the handler passes that same exception on.
    // Its type survives the race, which LoginWithEmailAsync needs to tell a cancellation from a
    // failure it may ignore.
    task.ContinueWith([race](const Task<T>& finished) {
        try {
            if constexpr (std::is_void_v<T>) {
                finished.Result();
                race.TrySetResult();
            } else {
                race.TrySetResult(finished.Result());
            }
        } catch (...) {
            race.TrySetException(std::current_exception());
        }
    });
    // The timer is not stopped when the task wins; it fires later and finds the race already
    // decided. Losing the race does not cancel the task either, so a request that timed out can
    // still take effect at the service.
    kelvo::platform::TaskPool::Current().RunAfter(TimeSpan::FromMilliseconds(timeoutMs), [race, timeoutMs] {
        race.TrySetException(kelvo::platform::TimeoutException(Format("Operation timed out after {0}ms", timeoutMs)));
    });
    Task<T> first = race.GetTask();
    co_return co_await first;
}

// Both sign-in requests ask for this. Profile depends on the player profile and PrivateEmail on
// the account info; without the flags, display name, verification state and private address would
// be missing from the login answer.
accounts::GetPlayerCombinedInfoRequestParams ProfileRequest() {
    accounts::GetPlayerCombinedInfoRequestParams params;
    params.GetPlayerProfile = true;
    params.GetUserAccountInfo = true;
    params.ProfileConstraints = accounts::PlayerProfileViewConstraints{true, true};
    return params;
}

// The pointer leads into the login answer, so it may be used only while that object lives and is
// not reassigned. Callers keep the answer in a coroutine local, which lets the pointer outlast
// their awaits. Null when the answer has no payload or no profile.
const accounts::PlayerProfileModel* Profile(const accounts::LoginResult& login) {
    return login.InfoResultPayload && login.InfoResultPayload->PlayerProfile ? &*login.InfoResultPayload->PlayerProfile
                                                                             : nullptr;
}

// Each level of the answer may be absent, and a gap at any of them gives no address.
std::optional<std::string> PrivateEmail(const accounts::LoginResult& login) {
    if (!login.InfoResultPayload || !login.InfoResultPayload->AccountInfo) return std::nullopt;
    const auto& info = *login.InfoResultPayload->AccountInfo;
    return info.PrivateInfo ? info.PrivateInfo->Email : std::nullopt;
}

bool HasContacts(const accounts::PlayerProfileModel* profile) {
    return profile && profile->ContactEmailAddresses && !profile->ContactEmailAddresses->empty();
}

// One confirmed address among several is enough. A contact without a status counts as unconfirmed,
// because an empty optional never equals a value.
bool IsEmailVerified(const accounts::PlayerProfileModel* profile) {
    if (!HasContacts(profile)) return false;
    for (const auto& contact : *profile->ContactEmailAddresses) {
        if (contact.VerificationStatus == accounts::EmailVerificationStatus::Confirmed) return true;
    }
    return false;
}

// Only an absent or empty name is replaced; a name of blanks is kept as it is.
std::string NameOrDefault(const std::optional<std::string>& name) {
    return name && !name->empty() ? *name : std::string(DefaultDisplayName);
}

// Compares the dynamic type, so a class derived from PlayFabAuthException does not count.
// LoginEmailAsync uses this to limit its retries to the plain type.
bool IsExactly(const PlayFabAuthException& error) { return typeid(error) == typeid(PlayFabAuthException); }

}  // namespace

PlayFabAuthService::PlayFabAuthService(std::optional<std::string> photonAppId,
                                       std::shared_ptr<IAccountServiceClient> client, PlayFabAuthServiceOptions options)
    : client_(std::move(client)), options_(std::move(options)) {
    // Only an absent id is refused; an empty one passes. When both arguments are missing, this
    // check reports first.
    if (!photonAppId) throw kelvo::platform::ArgumentNullException("photonAppId");
    // Tests the member, since the parameter has already been moved from in the initializer list.
    if (!client_) throw kelvo::platform::ArgumentNullException("client");
    photonAppId_ = std::move(*photonAppId);
    // Both options are completed here, so later code can use the template and call the device
    // function without checking them.
    if (options_.EmailTemplateId.empty()) options_.EmailTemplateId = kelvo::platform::accounts::DefaultEmailTemplateId;
    if (!options_.DeviceUniqueIdentifier) {
        options_.DeviceUniqueIdentifier = [] { return std::optional<std::string>(kelvo::platform::BuildInfo::DeviceUniqueIdentifier()); };
    }
}

// Any one of the three tests is enough. The text search also catches a conflict that shows only in
// the message, with another value in HttpCode. A 400 with a different error code and no "409" in
// its text is no transport error, so LoginEmailAsync does not retry it.
bool PlayFabAuthService::IsTransportError(const AccountServiceError& error) {
    if (error.HttpCode == 400 && error.ErrorCode == AccountServiceError::ServiceUnavailableCode) return true;
    if (error.HttpCode == 409) return true;
    return error.ErrorMessage.find("409") != std::string::npos;
}

// An error with code 1001 and an absent or empty name gets the name "1001".
PlayFabAuthException PlayFabAuthService::ToAuthException(const AccountServiceError& error) {
    std::string name = error.ErrorName && !error.ErrorName->empty() ? *error.ErrorName : std::to_string(error.ErrorCode);
    return PlayFabAuthException(error.HttpCode, name, error.ErrorMessage, error.FlattenedDetails());
}

// --- the requests ---

Task<accounts::LoginResult> PlayFabAuthService::LoginWithCustomIdAsync(std::string customId,
                                                                       CancellationToken cancellationToken,
                                                                       bool createAccount) {
    accounts::LoginWithCustomIDRequest request{customId, createAccount, ProfileRequest()};
    // This is a plain function that returns the task of Request. The closure therefore carries its
    // own copy of the request, as the local is gone once this returns; it also holds this, so the
    // service must outlive the call.
    return Request<LoginResult>(cancellationToken, [this, request](auto onResult, auto onError) {
        client_->LoginWithCustomID(request, std::move(onResult), std::move(onError));
    });
}

Task<accounts::LoginResult> PlayFabAuthService::LoginEmailAttemptAsync(std::string email, std::string password,
                                                                       CancellationToken cancellationToken, int attempt,
                                                                       std::shared_ptr<bool> transportFlag) {
    cancellationToken.ThrowIfCancellationRequested();
    // Wired by hand instead of through Request, because a transport error has to set the flag and
    // wait before it fails the attempt, while any other error fails it at once.
    TaskCompletionSource<LoginResult> done;
    *transportFlag = false;
    accounts::LoginWithEmailAddressRequest request{email, password, ProfileRequest()};
    client_->LoginWithEmailAddress(
        request, [done](const LoginResult& result) { done.TrySetResult(result); },
        [done, transportFlag, attempt](const AccountServiceError& error) {
            if (!IsTransportError(error)) {
                done.TrySetException(ToAuthException(error));
                return;
            }
            *transportFlag = true;
            Log::WarningFormat("[Auth] Transport error during login attempt {0}/{1}: {2}", attempt + 1, MaxLoginAttempts,
                               error.ErrorMessage);
            // Built now and copied into the timer's closure, since the error reference belongs to
            // the callback. Its details are left empty, unlike those from ToAuthException.
            PlayFabAuthException failure(error.HttpCode, ToAuthException(error).Error, error.ErrorMessage, std::string());
            // The wait runs on a pool timer and only fails the attempt; the retry decision resumes on the main thread.
            kelvo::platform::TaskPool::Current().RunAfter(TimeSpan::FromMilliseconds(TransportErrorWaitMs),
                                                          [done, failure] { done.TrySetException(failure); });
        });
    // Covers the transport wait as well: a cancellation during those 3000 ms ends the attempt
    // immediately, and the timer's later failure is ignored.
    auto registration = cancellationToken.Register([done] { done.TrySetCanceled(); });
    Task<LoginResult> answer = done.GetTask();
    co_return co_await answer;
}

Task<accounts::LoginResult> PlayFabAuthService::LoginEmailAsync(std::string email, std::string password,
                                                                CancellationToken cancellationToken) {
    // Up to three attempts. If each meets a transport error, the waits are 3000 + 1500 ms after
    // the first, 3000 + 3000 ms after the second and 3000 ms after the last: 13.5 seconds on top
    // of the requests themselves.
    for (int attempt = 0;; ++attempt) {
        cancellationToken.ThrowIfCancellationRequested();
        // A new flag for each attempt, shared with that attempt's error callback. A late callback
        // from an earlier attempt can thus not mark the current one as a transport failure.
        auto transportFlag = std::make_shared<bool>(false);
        // The failure is carried out of the handler because C++ forbids co_await inside a catch
        // block, and the retry has to await its delay.
        std::exception_ptr failure;
        try {
            Task<LoginResult> attemptTask = LoginEmailAttemptAsync(email, password, cancellationToken, attempt, transportFlag);
            co_return co_await attemptTask;
        } catch (...) {
            failure = std::current_exception();
        }
        bool retry = false;
        try {
            std::rethrow_exception(failure);
        } catch (const PlayFabAuthException& error) {
            // With MaxLoginAttempts at 3, attempts 0 and 1 may be repeated and attempt 2 may not.
            // Cancellations and failures without the transport flag also leave retry false and are
            // rethrown unchanged below.
            retry = IsExactly(error) && *transportFlag && attempt < MaxLoginAttempts - 1;
        } catch (...) {
        }
        if (!retry) std::rethrow_exception(failure);
        // Grows with the attempt: 1500 ms after attempt 0, 3000 ms after attempt 1.
        int delayMs = 1500 * (attempt + 1);
        Log::InfoFormat("[Auth] Retrying login in {0}ms after transport error...", delayMs);
        Task<void> wait = kelvo::platform::Delay(TimeSpan::FromMilliseconds(delayMs), cancellationToken);
        co_await wait;
    }
}

Task<accounts::RegisterPlayFabUserResult> PlayFabAuthService::RegisterEmailAsync(std::string email, std::string password,
                                                                                  std::string displayName,
                                                                                  CancellationToken cancellationToken) {
    accounts::RegisterPlayFabUserRequest request{email, password, displayName, false};
    return Request<accounts::RegisterPlayFabUserResult>(cancellationToken, [this, request](auto onResult, auto onError) {
        client_->RegisterPlayFabUser(request, std::move(onResult), std::move(onError));
    });
}

// The request names no account, so it applies to the one signed in at the client; call it only
// after a sign-in.
Task<void> PlayFabAuthService::UpdateDisplayNameAsync(std::string displayName, CancellationToken cancellationToken) {
    accounts::UpdateUserTitleDisplayNameRequest request{displayName};
    auto pending = Request<accounts::UpdateUserTitleDisplayNameResult>(cancellationToken, [this, request](auto onResult, auto onError) {
        client_->UpdateUserTitleDisplayName(request, std::move(onResult), std::move(onError));
    });
    co_await pending;
}

// An answer without a token is still a success and gives none; only a reported error throws.
Task<std::optional<std::string>> PlayFabAuthService::GetPhotonTokenAsync(std::string photonAppId,
                                                                         CancellationToken cancellationToken) {
    accounts::GetPhotonAuthenticationTokenRequest request{photonAppId};
    auto pending = Request<accounts::GetPhotonAuthenticationTokenResult>(
        cancellationToken, [this, request](auto onResult, auto onError) {
            client_->GetPhotonAuthenticationToken(request, std::move(onResult), std::move(onError));
        });
    auto result = co_await pending;
    co_return result.PhotonCustomAuthenticationToken;
}

Task<accounts::GetAccountInfoResult> PlayFabAuthService::GetAccountInfoAsync(CancellationToken cancellationToken) {
    return Request<accounts::GetAccountInfoResult>(cancellationToken, [this](auto onResult, auto onError) {
        client_->GetAccountInfo(accounts::GetAccountInfoRequest{}, std::move(onResult), std::move(onError));
    });
}

Task<void> PlayFabAuthService::LinkCustomIdAsync(std::string customId, bool forceLink, CancellationToken cancellationToken) {
    accounts::LinkCustomIDRequest request{customId, forceLink};
    auto pending = Request<accounts::EmptyResult>(cancellationToken, [this, request](auto onResult, auto onError) {
        client_->LinkCustomID(request, std::move(onResult), std::move(onError));
    });
    co_await pending;
}

Task<void> PlayFabAuthService::AddOrUpdateContactEmailAsync(std::string email, CancellationToken cancellationToken) {
    // Masked once here and captured by the callbacks, so the success line does not need the whole
    // address.
    const std::string masked = MaskEmailForLog(email);
    Log::Info("[Auth] Calling AddOrUpdateContactEmail for: " + masked);
    accounts::AddOrUpdateContactEmailRequest request{email};
    auto pending = Request<accounts::EmptyResult>(
        cancellationToken,
        [this, request, masked](auto onResult, auto onError) {
            client_->AddOrUpdateContactEmail(
                request,
                [masked, onResult](const accounts::EmptyResult& result) {
                    Log::Info("[Auth] AddOrUpdateContactEmail succeeded for " + masked +
                              ". Check PlayFab Automation Rules for 'player_updated_contact_email' event to send "
                              "verification email.");
                    onResult(result);
                },
                std::move(onError));
        },
        [](const AccountServiceError& error) {
            Log::ErrorFormat("[Auth] AddOrUpdateContactEmail FAILED: {0} (Code: {1}, HttpCode: {2})", error.ErrorMessage,
                             ToAuthException(error).Error, error.HttpCode);
            Log::Error("[Auth] Error details: " + error.GenerateErrorReport());
        });
    co_await pending;
}

Task<void> PlayFabAuthService::SendPasswordResetEmailInternalAsync(std::string email, CancellationToken cancellationToken) {
    // The title id is read from the client at each call; the template was settled in the
    // constructor.
    accounts::SendAccountRecoveryEmailRequest request{email, client_->TitleId(), options_.EmailTemplateId};
    const std::string masked = MaskEmailForLog(email);
    auto pending = Request<accounts::EmptyResult>(
        cancellationToken,
        [this, request, masked](auto onResult, auto onError) {
            client_->SendAccountRecoveryEmail(
                request,
                [masked, onResult](const accounts::EmptyResult& result) {
                    Log::Info("[Auth] SendAccountRecoveryEmail succeeded for " + masked);
                    onResult(result);
                },
                std::move(onError));
        },
        [](const AccountServiceError& error) { Log::Error("[Auth] SendAccountRecoveryEmail FAILED: " + error.ErrorMessage); });
    co_await pending;
}

// None means the answer held no data at all, as distinct from an empty map. CheckVersionAsync
// treats both as a missing key.
Task<std::optional<std::map<std::string, std::string>>> PlayFabAuthService::GetTitleDataAsync(
    std::vector<std::string> keys, CancellationToken cancellationToken) {
    accounts::GetTitleDataRequest request{keys};
    auto pending = Request<accounts::GetTitleDataResult>(
        cancellationToken,
        [this, request](auto onResult, auto onError) {
            client_->GetTitleData(request, std::move(onResult), std::move(onError));
        },
        [](const AccountServiceError& error) { Log::Error("[Auth] GetTitleData FAILED: " + error.ErrorMessage); });
    auto result = co_await pending;
    co_return result.Data;
}

// --- the device id ---

std::optional<std::string> PlayFabAuthService::TryGetStoredDeviceId() const {
    auto stored = kelvo::platform::Preferences::Current().FindString(PreferenceKeys::DeviceCustomId);
    // A stored but empty id counts as none, so EnsureDeviceId replaces it and silent sign-in is
    // not tried with it.
    if (!stored || stored->empty()) return std::nullopt;
    return stored;
}

// The stored id wins, then the platform's identifier, then a random one. Once stored, the id stays
// the same even if the platform later reports another.
std::string PlayFabAuthService::EnsureDeviceId() {
    if (auto stored = TryGetStoredDeviceId()) return *stored;
    std::optional<std::string> platformId = options_.DeviceUniqueIdentifier();
    std::string id;
    if (platformId && !kelvo::platform::IsNullOrWhiteSpace(*platformId) &&
        *platformId != kelvo::platform::BuildInfo::NoDeviceIdentifier) {
        id = *platformId;
    } else {
        id = kelvo::platform::Guid::NewGuid().ToString("N");
    }
    auto& preferences = kelvo::platform::Preferences::Current();
    preferences.SetString(PreferenceKeys::DeviceCustomId, id);
    // Saved before the id is used for a sign-in or link. A random id lost at exit could not be
    // made again, and the account tied to it would no longer be found from this device.
    preferences.Save();
    return id;
}

// Needs a signed-in account. With "abc" stored here: an account linked to "abc" is left alone, one
// with no link gets "abc", and one linked to "xyz" is changed to "abc" only when forceReplace is
// true.
Task<void> PlayFabAuthService::EnsureCustomIdLinkedAsync(CancellationToken cancellationToken, bool forceReplace) {
    // Comes first, so the id is stored even when the requests after it fail.
    std::string id = EnsureDeviceId();
    auto infoTask = GetAccountInfoAsync(cancellationToken);
    auto info = co_await infoTask;
    std::optional<std::string> current;
    if (info.AccountInfo && info.AccountInfo->CustomIdInfo) current = info.AccountInfo->CustomIdInfo->CustomId;
    if (current && *current == id) co_return;
    if (!current || current->empty() || forceReplace) {
        Task<void> link = LinkCustomIdAsync(id, forceReplace, cancellationToken);
        co_await link;
    }
}

// --- the operations ---

Task<std::optional<AuthState>> PlayFabAuthService::SilentLoginWithDeviceAsync(CancellationToken cancellationToken) {
    std::optional<std::string> deviceId = TryGetStoredDeviceId();
    if (!deviceId) co_return std::nullopt;

    std::optional<LoginResult> login;
    try {
        Task<LoginResult> signIn = LoginWithCustomIdAsync(*deviceId, cancellationToken, false);
        login = co_await signIn;
    } catch (const PlayFabAuthException&) {
        // Every failure the service reports, not only an unknown id, ends as none, so the caller
        // can fall back to another sign-in. A cancellation is not caught and reaches the caller.
        login.reset();
    }
    // An answer without an account id is treated like a failed sign-in.
    if (!login || login->PlayFabId.empty()) co_return std::nullopt;

    const auto* profile = Profile(*login);
    AuthState state;
    state.PlayFabId = login->PlayFabId;
    state.DisplayName = NameOrDefault(profile ? profile->DisplayName : std::nullopt);
    state.Email = PrivateEmail(*login);
    state.EmailVerified = IsEmailVerified(profile);
    // Outside the try block: a failure to get the token fails the whole call, whereas
    // LoginWithEmailAsync logs it and goes on.
    auto tokenTask = GetPhotonTokenAsync(photonAppId_, cancellationToken);
    state.PhotonToken = co_await tokenTask;
    co_return state;
}

Task<AuthState> PlayFabAuthService::LoginWithEmailAsync(std::string email, std::string password,
                                                        std::optional<std::string> preferredDisplayName,
                                                        CancellationToken cancellationToken) {
    // The one step whose service failure reaches the caller. The follow-ups below run one after
    // another, each limited to 10 seconds, so they add at most about 30 seconds.
    Task<LoginResult> signIn = LoginEmailAsync(email, password, cancellationToken);
    LoginResult login = co_await signIn;

    const auto* profile = Profile(login);
    std::optional<std::string> displayName = profile ? profile->DisplayName : std::nullopt;
    std::optional<std::string> privateEmail = PrivateEmail(login);
    // The address held by the service is preferred; the typed one is used only when the answer has
    // none.
    std::string resolvedEmail = privateEmail ? *privateEmail : email;
    bool verified = IsEmailVerified(profile);
    if (!HasContacts(profile)) {
        Log::Warning("No contact email addresses found in player profile");
    } else {
        std::vector<std::string> entries;
        for (const auto& contact : *profile->ContactEmailAddresses) {
            // A contact without a status gives an entry such as "a***@example.org=".
            entries.push_back(Format("{0}={1}", MaskEmailForLog(contact.EmailAddress.value_or(std::string())),
                                     contact.VerificationStatus ? accounts::ToString(*contact.VerificationStatus)
                                                                : std::string()));
        }
        Log::Info("Email verification status: " + kelvo::platform::Join(", ", entries));
    }

    // Display name, best effort.
    if (!kelvo::platform::IsNullOrWhiteSpace(preferredDisplayName)) {
        std::string trimmed = kelvo::platform::Trim(*preferredDisplayName);
        // Compared after trimming: " Ann " against a profile name of "Ann" sends no request.
        if (trimmed != displayName.value_or(std::string())) {
            try {
                Task<void> update = WithTimeout(UpdateDisplayNameAsync(trimmed, cancellationToken), FollowUpTimeoutMs);
                co_await update;
                // Changed only after the service has accepted the name. After a failure or timeout
                // the state keeps the profile's name, even if the late request still succeeds.
                displayName = trimmed;
            } catch (const OperationCanceledException&) {
                throw;
            } catch (const std::exception& error) {
                Log::Warning(std::string("[Auth] UpdateDisplayName failed (non-blocking): ") + error.what());
            }
        }
    }

    // Device link, best effort.
    try {
        // Forced, so this device's id replaces another one on the account. The link is what lets
        // SilentLoginWithDeviceAsync reach this account later without a password.
        Task<void> link = WithTimeout(EnsureCustomIdLinkedAsync(cancellationToken, true), FollowUpTimeoutMs);
        co_await link;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        Log::Warning(std::string("[Auth] EnsureCustomIdLinked failed (non-blocking): ") + error.what());
    }

    // Rooms token, best effort.
    std::optional<std::string> token;
    try {
        auto tokenTask = WithTimeout(GetPhotonTokenAsync(photonAppId_, cancellationToken), FollowUpTimeoutMs);
        token = co_await tokenTask;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        token.reset();
        Log::Warning(std::string("[Auth] GetPhotonToken failed (non-blocking): ") + error.what());
    }

    // The verification state dates from the login answer; the follow-up steps do not refresh it.
    AuthState state;
    state.PlayFabId = login.PlayFabId;
    state.DisplayName = NameOrDefault(displayName);
    state.Email = resolvedEmail;
    state.PhotonToken = token;
    state.EmailVerified = verified;
    co_return state;
}

Task<AuthState> PlayFabAuthService::RegisterWithEmailAsync(std::string email, std::string password,
                                                           std::string displayName, CancellationToken cancellationToken) {
    // A failure here reaches the caller, as no account was made. Unlike LoginWithEmailAsync, the
    // method links no device and fetches no rooms token.
    auto registerTask = RegisterEmailAsync(email, password, displayName, cancellationToken);
    auto registered = co_await registerTask;
    std::string name = registered.Username && !registered.Username->empty() ? *registered.Username : displayName;

    // The account already exists at this point, so a failed contact step is only logged; reporting
    // it as a failed registration would invite a second try with a taken address. A cancellation
    // during this step still reaches the caller.
    try {
        Task<void> contact = AddOrUpdateContactEmailAsync(email, cancellationToken);
        co_await contact;
        Log::Info("Contact email added for verification: " + MaskEmailForLog(email));
    } catch (const PlayFabAuthException& error) {
        Log::Warning("Failed to add contact email for verification: " + error.Message());
    }

    AuthState state;
    state.PlayFabId = registered.PlayFabId;
    state.DisplayName = NameOrDefault(name);
    state.Email = email;
    state.EmailVerified = false;
    co_return state;
}

Task<bool> PlayFabAuthService::ResendEmailVerificationAsync(std::optional<std::string> email,
                                                            CancellationToken cancellationToken) {
    if (!email || email->empty()) {
        Log::Error("[Auth] Cannot resend verification: no email provided");
        co_return false;
    }
    bool sent = false;
    try {
        // There is no separate resend request: setting the contact address again is what prompts
        // the mail. True therefore means that the service accepted the address, not that a mail
        // arrived.
        Task<void> contact = AddOrUpdateContactEmailAsync(*email, cancellationToken);
        co_await contact;
        Log::Info("[Auth] Email verification resent to: " + MaskEmailForLog(*email));
        sent = true;
    } catch (const PlayFabAuthException& error) {
        Log::Error("[Auth] Failed to resend email verification: " + error.Message());
    }
    co_return sent;
}

// False covers every failure the service reports, with the reason only in the log; a cancellation
// is thrown instead.
Task<bool> PlayFabAuthService::SendPasswordResetEmailAsync(std::string email, CancellationToken cancellationToken) {
    bool sent = false;
    try {
        Task<void> send = SendPasswordResetEmailInternalAsync(email, cancellationToken);
        co_await send;
        Log::Info("[Auth] Password reset email sent to: " + MaskEmailForLog(email));
        sent = true;
    } catch (const PlayFabAuthException& error) {
        Log::Error("[Auth] Failed to send password reset email: " + error.Message());
    }
    co_return sent;
}

Task<AuthState> PlayFabAuthService::LoginAsync(std::optional<std::string> preferredDisplayName,
                                               CancellationToken cancellationToken) {
    std::string deviceId = EnsureDeviceId();
    // The id has been stored by now, so an account created here can be found by the next silent
    // sign-in.
    Task<LoginResult> signIn = LoginWithCustomIdAsync(deviceId, cancellationToken, true);
    LoginResult login = co_await signIn;
    const auto* profile = Profile(login);
    std::optional<std::string> displayName = profile ? profile->DisplayName : std::nullopt;
    if (!kelvo::platform::IsNullOrWhiteSpace(preferredDisplayName)) {
        std::string trimmed = kelvo::platform::Trim(*preferredDisplayName);
        if (trimmed != displayName.value_or(std::string())) {
            // Neither time-limited nor best effort here: if the update fails, the call fails,
            // though the sign-in itself succeeded.
            Task<void> update = UpdateDisplayNameAsync(trimmed, cancellationToken);
            co_await update;
            displayName = trimmed;
        }
    }
    AuthState state;
    state.PlayFabId = login.PlayFabId;
    state.DisplayName = NameOrDefault(displayName);
    state.Email = PrivateEmail(login);
    state.EmailVerified = IsEmailVerified(profile);
    auto tokenTask = GetPhotonTokenAsync(photonAppId_, cancellationToken);
    state.PhotonToken = co_await tokenTask;
    co_return state;
}

// Three outcomes: compatible, update required, or an exception when the minimum cannot be read.
// Callers have to handle the exception apart from the "update required" answer.
Task<VersionCheckResult> PlayFabAuthService::CheckVersionAsync(CancellationToken cancellationToken) {
    std::vector<std::string> keys;
    keys.emplace_back(MinimumBuildNumberKey);
    auto dataTask = GetTitleDataAsync(std::move(keys), cancellationToken);
    auto data = co_await dataTask;
    // Also guarantees that at() below finds the key.
    if (!data || data->find(MinimumBuildNumberKey) == data->end()) {
        throw kelvo::platform::InvalidOperationException("MinimumBuildNumber not found in PlayFab Title Data");
    }
    const std::string& text = data->at(MinimumBuildNumberKey);
    int32_t minimum = 0;
    // Text that is no integer, such as "1.2", throws; going on with the initial 0 would let any
    // build number from 0 up pass.
    if (!kelvo::platform::TryParseInt32(text, minimum)) {
        throw kelvo::platform::InvalidOperationException("MinimumBuildNumber '" + text + "' is not a valid integer");
    }
    int32_t local = AppVersion::GetAndroidVersionCode();
    // The minimum itself is accepted: with a minimum of 120, build 120 is compatible and build 119
    // must update.
    bool compatible = local >= minimum;
    Log::InfoFormat("[Auth] Version check: local={0}, minimum={1}, compatible={2}", local, minimum, compatible);
    if (!compatible) co_return VersionCheckResult::UpdateRequired(minimum, std::nullopt, std::nullopt, std::nullopt);
    co_return VersionCheckResult::Compatible();
}

}  // namespace kelvo_ui::Auth
