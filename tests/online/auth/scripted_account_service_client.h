// ScriptedAccountServiceClient: an account service client whose answers a test writes in advance, per
// operation: a result or an error, each after an optional delay on the task runner's (virtual) timer, then
// through the main-thread queue as the real client answers. It records every request in order; an
// operation without a script answers its default.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/accounts/i_account_service_client.h"
#include "platform/core/thread_pool.h"
#include "platform/host/main_thread_dispatcher.h"

namespace kelvo_ui::Auth::testing {

namespace accounts = kelvo::platform::accounts;

// Holds either a result or an error. Build it with Ok or Fail: a default-constructed one has
// neither, and delivering it would read an empty optional.
template <class R>
struct Reply {
    std::optional<R> Result;
    std::optional<accounts::AccountServiceError> Error;
    // Zero means no timer at all: the answer goes into the main-thread queue within the call.
    kelvo::platform::TimeSpan Delay{};

    static Reply Ok(R result, kelvo::platform::TimeSpan delay = {}) { return Reply{std::move(result), std::nullopt, delay}; }
    // Takes no delay; a test that needs a late failure has to set Delay on the returned value.
    static Reply Fail(accounts::AccountServiceError error) { return Reply{std::nullopt, std::move(error), {}}; }
};

// The script of one operation. Replies are used up from the front, one per request; once they are
// gone, Default answers every further request and is not used up. Requests keeps a copy of each
// request for later checks.
template <class Request, class R>
struct Script {
    std::deque<Reply<R>> Replies;
    Reply<R> Default;
    std::vector<Request> Requests;
};

// Builds an error from the fields the tests vary. Passing nullopt as the name gives an error
// without a name, which is not the same as one with an empty name.
inline accounts::AccountServiceError ServiceError(int httpCode, std::optional<std::string> name, int code,
                                                  std::string message) {
    accounts::AccountServiceError error;
    error.HttpCode = httpCode;
    error.ErrorName = std::move(name);
    error.ErrorCode = code;
    error.ErrorMessage = std::move(message);
    return error;
}

// Builds a sign-in answer with profile and account information. Without a status the profile has
// no contact list at all, and without a private address the account has no private part, so tests
// can check how the front copes with either missing. The contact address is fixed; only its status
// can be chosen.
inline accounts::LoginResult SignedIn(std::string id, std::optional<std::string> displayName,
                                      std::optional<accounts::EmailVerificationStatus> status,
                                      std::optional<std::string> privateEmail = std::nullopt) {
    accounts::LoginResult login;
    login.PlayFabId = std::move(id);
    // Reads the stored id, as the parameter has been moved from by now. "A1" gives "ticket-A1".
    login.SessionTicket = "ticket-" + login.PlayFabId;
    accounts::GetPlayerCombinedInfoResultPayload payload;
    accounts::PlayerProfileModel profile;
    profile.PlayerId = login.PlayFabId;
    profile.DisplayName = std::move(displayName);
    if (status) profile.ContactEmailAddresses = {{accounts::ContactEmailInfoModel{"ann@example.org", *status}}};
    payload.PlayerProfile = std::move(profile);
    accounts::UserAccountInfo info;
    info.PlayFabId = login.PlayFabId;
    if (privateEmail) info.PrivateInfo = accounts::UserPrivateAccountInfo{privateEmail};
    payload.AccountInfo = std::move(info);
    login.InfoResultPayload = std::move(payload);
    return login;
}

// Every operation passes through the private Answer, which records the request and delivers the
// next reply of its script. Nothing is calculated from the request, and no state links the
// operations: a sign-in does not change what later calls answer. Callbacks arrive only when the
// main-thread queue is drained, so a test has to pump after calling the front.
class ScriptedAccountServiceClient final : public accounts::IAccountServiceClient {
public:
    // Gives every operation a successful default for a confirmed player A1, so a test writes only
    // the answers that differ. An operation added later needs a default here too, or its first
    // unscripted request would deliver an empty reply.
    ScriptedAccountServiceClient() {
        CustomId.Default = Reply<accounts::LoginResult>::Ok(SignedIn("A1", "Ann", accounts::EmailVerificationStatus::Confirmed));
        // A copy, so the line above must come first, and a test that changes one default leaves
        // the other as it was.
        Email.Default = CustomId.Default;
        Register.Default = Reply<accounts::RegisterPlayFabUserResult>::Ok({"A1", "ticket-A1", std::string("Ann")});
        DisplayName.Default = Reply<accounts::UpdateUserTitleDisplayNameResult>::Ok({});
        Token.Default = Reply<accounts::GetPhotonAuthenticationTokenResult>::Ok({std::string("rooms-token")});
        AccountInfo.Default = Reply<accounts::GetAccountInfoResult>::Ok({accounts::UserAccountInfo{"A1", {}, {}, {}}});
        Link.Default = Reply<accounts::EmptyResult>::Ok({});
        Contact.Default = Reply<accounts::EmptyResult>::Ok({});
        Recovery.Default = Reply<accounts::EmptyResult>::Ok({});
        // Title data values are text, so the minimum build is written as "1" and not as a number.
        TitleData.Default = Reply<accounts::GetTitleDataResult>::Ok({std::map<std::string, std::string>{{"MinimumBuildNumber", "1"}}});
    }

    Script<accounts::LoginWithCustomIDRequest, accounts::LoginResult> CustomId;
    Script<accounts::LoginWithEmailAddressRequest, accounts::LoginResult> Email;
    Script<accounts::RegisterPlayFabUserRequest, accounts::RegisterPlayFabUserResult> Register;
    Script<accounts::UpdateUserTitleDisplayNameRequest, accounts::UpdateUserTitleDisplayNameResult> DisplayName;
    Script<accounts::GetPhotonAuthenticationTokenRequest, accounts::GetPhotonAuthenticationTokenResult> Token;
    Script<accounts::GetAccountInfoRequest, accounts::GetAccountInfoResult> AccountInfo;
    Script<accounts::LinkCustomIDRequest, accounts::EmptyResult> Link;
    Script<accounts::AddOrUpdateContactEmailRequest, accounts::EmptyResult> Contact;
    Script<accounts::SendAccountRecoveryEmailRequest, accounts::EmptyResult> Recovery;
    Script<accounts::GetTitleDataRequest, accounts::GetTitleDataResult> TitleData;
    // Operation names in the order they were asked.
    std::vector<std::string> Calls;

    // This and the overrides below only pair an operation's name with its script. The name is what
    // Count and the comparisons of Calls look for, so changing its spelling here breaks the tests
    // that use it.
    void LoginWithCustomID(const accounts::LoginWithCustomIDRequest& r, ResultCallback<accounts::LoginResult> ok,
                           ErrorCallback fail) override {
        Answer("LoginWithCustomID", CustomId, r, ok, fail);
    }
    void LoginWithEmailAddress(const accounts::LoginWithEmailAddressRequest& r, ResultCallback<accounts::LoginResult> ok,
                               ErrorCallback fail) override {
        Answer("LoginWithEmailAddress", Email, r, ok, fail);
    }
    void RegisterPlayFabUser(const accounts::RegisterPlayFabUserRequest& r,
                             ResultCallback<accounts::RegisterPlayFabUserResult> ok, ErrorCallback fail) override {
        Answer("RegisterPlayFabUser", Register, r, ok, fail);
    }
    void UpdateUserTitleDisplayName(const accounts::UpdateUserTitleDisplayNameRequest& r,
                                    ResultCallback<accounts::UpdateUserTitleDisplayNameResult> ok, ErrorCallback fail) override {
        Answer("UpdateUserTitleDisplayName", DisplayName, r, ok, fail);
    }
    void GetPhotonAuthenticationToken(const accounts::GetPhotonAuthenticationTokenRequest& r,
                                      ResultCallback<accounts::GetPhotonAuthenticationTokenResult> ok,
                                      ErrorCallback fail) override {
        Answer("GetPhotonAuthenticationToken", Token, r, ok, fail);
    }
    void GetAccountInfo(const accounts::GetAccountInfoRequest& r, ResultCallback<accounts::GetAccountInfoResult> ok,
                        ErrorCallback fail) override {
        Answer("GetAccountInfo", AccountInfo, r, ok, fail);
    }
    void LinkCustomID(const accounts::LinkCustomIDRequest& r, ResultCallback<accounts::EmptyResult> ok,
                      ErrorCallback fail) override {
        Answer("LinkCustomID", Link, r, ok, fail);
    }
    void AddOrUpdateContactEmail(const accounts::AddOrUpdateContactEmailRequest& r, ResultCallback<accounts::EmptyResult> ok,
                                 ErrorCallback fail) override {
        Answer("AddOrUpdateContactEmail", Contact, r, ok, fail);
    }
    void SendAccountRecoveryEmail(const accounts::SendAccountRecoveryEmailRequest& r,
                                  ResultCallback<accounts::EmptyResult> ok, ErrorCallback fail) override {
        Answer("SendAccountRecoveryEmail", Recovery, r, ok, fail);
    }
    void GetTitleData(const accounts::GetTitleDataRequest& r, ResultCallback<accounts::GetTitleDataResult> ok,
                      ErrorCallback fail) override {
        Answer("GetTitleData", TitleData, r, ok, fail);
    }

    std::string TitleId() const override { return "T1"; }
    // Stays false even after a scripted sign-in has succeeded, and SessionTicket stays empty; the
    // tickets in the replies are not kept.
    bool IsClientLoggedIn() const override { return false; }
    std::optional<std::string> SessionTicket() const override { return std::nullopt; }
    // Sends no request and has no script, but it is recorded in Calls, so comparisons of the whole
    // list see it in its place.
    void ForgetAllCredentials() override { Calls.push_back("ForgetAllCredentials"); }

    // Needs the exact name; a misspelled one gives 0, which would let a check for "not called"
    // pass wrongly.
    int Count(const std::string& name) const { return static_cast<int>(std::count(Calls.begin(), Calls.end(), name)); }

private:
    template <class Request, class R>
    void Answer(const char* name, Script<Request, R>& script, const Request& request, ResultCallback<R> ok,
                ErrorCallback fail) {
        // Recorded before any delivery, so a request counts from the moment it is made, even if
        // its answer comes late or is never pumped.
        Calls.push_back(name);
        script.Requests.push_back(request);
        // A copy is needed, because the front element is removed just below and the default may be
        // changed before the answer is delivered.
        Reply<R> reply = script.Default;
        if (!script.Replies.empty()) {
            reply = script.Replies.front();
            script.Replies.pop_front();
        }
        // Both lambdas capture by value, since the reply and the callbacks must outlive this call.
        // Going through the queue even without a delay means that no callback runs inside the call
        // that made the request.
        auto deliver = [reply, ok, fail] {
            kelvo_ai::MainThreadDispatcher::Enqueue([reply, ok, fail] {
                // Exactly one of the two callbacks runs. The error is tested first, so a reply
                // carrying both would count as a failure.
                if (reply.Error) {
                    fail(*reply.Error);
                } else {
                    ok(*reply.Result);
                }
            });
        };
        // The delay counts on the task pool's timer, so it passes when a test advances the clock.
        // Nothing here cancels it: an answer set for 11 s still arrives after a caller has given
        // up at 10 s.
        if (reply.Delay > kelvo::platform::TimeSpan()) {
            kelvo::platform::TaskPool::Current().RunAfter(reply.Delay, deliver);
        } else {
            deliver();
        }
    }
};

}  // namespace kelvo_ui::Auth::testing
