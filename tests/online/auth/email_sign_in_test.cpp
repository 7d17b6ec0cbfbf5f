// The e-mail sign-in over a scripted service: the transport-error retries with their waits on the virtual
// clock, failures that are not retried, and the three best-effort steps with their time limits.
#include "presentation/settings/preference_keys.h"
#include "auth_front_fixture.h"

namespace kelvo_ui::Auth::testing {
namespace {

using accounts::EmailVerificationStatus;
using LoginReply = Reply<accounts::LoginResult>;

// Each test writes replies into the scripted client, calls the front, moves the virtual clock, and
// then compares the client's recorded calls and requests, the resulting state and the log.
class EmailSignInTest : public AuthFrontFixture {};

TEST_F(EmailSignInTest, ThreeTransportFailuresMakeThreeRequestsWithTheWaitsBetweenThem) {
    for (int i = 0; i < 3; ++i) {
        // The number in the message tells the attempts apart, so the checks below can see which
        // failure is finally thrown.
        client->Email.Replies.push_back(LoginReply::Fail(ServiceError(400, "ServiceUnavailable", 1123, "busy " + std::to_string(i))));
    }
    auto task = front->LoginWithEmailAsync("ann@example.org", "password1", std::nullopt);
    // Delivers the first failure at time 0, without moving the clock, so that the first wait
    // starts exactly there.
    pump.Drain();
    // Each attempt waits 3 s after its failure; the retries wait 1.5 s, then 3 s.
    struct Step {
        int advanceMs;
        int requestsAfter;
    };
    // Each pair stops 1 ms before an event and then on it. The first failure comes at 0 and its
    // wait ends at 3000; the second request goes out at 4500 and its wait ends at 7500; the third
    // goes out at 10500. The last step stops at 13499, still unfinished.
    const Step steps[] = {{2999, 1}, {1, 1}, {1499, 1}, {1, 2}, {2999, 2}, {1, 2}, {2999, 2}, {1, 3}, {2999, 3}};
    int elapsed = 0;
    for (const auto& step : steps) {
        pump.Advance(TimeSpan::FromMilliseconds(step.advanceMs), TimeSpan::FromMilliseconds(step.advanceMs));
        elapsed += step.advanceMs;
        EXPECT_EQ(client->Count("LoginWithEmailAddress"), step.requestsAfter) << "at " << elapsed << " ms";
        EXPECT_FALSE(task.IsCompleted()) << "at " << elapsed << " ms";
    }
    // Reaches 13500 ms, the end of the wait after the third failure; only then is the failure
    // handed to the caller.
    pump.Advance(TimeSpan::FromMilliseconds(1), TimeSpan::FromMilliseconds(1));
    ASSERT_TRUE(task.IsCompleted());
    try {
        task.Result();
        FAIL() << "no failure";
    } catch (const PlayFabAuthException& e) {
        EXPECT_EQ(e.HttpCode, 400);
        EXPECT_EQ(e.Error, "ServiceUnavailable");
        // The last attempt's failure is the one thrown, not the first.
        EXPECT_EQ(e.Message(), "busy 2");
        EXPECT_EQ(e.Details, "");
    }
    EXPECT_EQ(client->Count("LoginWithEmailAddress"), 3);
    EXPECT_TRUE(log.Contains("[Auth] Transport error during login attempt 1/3: busy 0"));
    EXPECT_TRUE(log.Contains("[Auth] Transport error during login attempt 3/3: busy 2"));
    EXPECT_TRUE(log.Contains("[Auth] Retrying login in 1500ms after transport error..."));
    EXPECT_TRUE(log.Contains("[Auth] Retrying login in 3000ms after transport error..."));
    // One warning for each failed attempt; the announcements of the retries must not add to the
    // number.
    EXPECT_EQ(log.Count(kelvo::platform::LogType::Warning), 3);
}

TEST_F(EmailSignInTest, EachFormOfTransportErrorIsRetriedOnceAndTheSecondAttemptAnswers) {
    // Three different signs of a transport error: the error name, the status 409, and an unnamed
    // error whose message merely mentions 409.
    const accounts::AccountServiceError forms[] = {
        ServiceError(400, "ServiceUnavailable", 1123, "unavailable"),
        ServiceError(409, "Conflict", 1001, "conflict"),
        ServiceError(500, std::nullopt, 1, "upstream said 409"),
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.ErrorMessage);
        // Calls are cleared so that the count starts from zero for each form. Only one failure is
        // scripted, so the second attempt falls through to the default success for player A1.
        client->Calls.clear();
        client->Email.Replies = {LoginReply::Fail(form)};
        auto task = front->LoginWithEmailAsync("ann@example.org", "password1", std::nullopt);
        // 3000 ms of waiting after the failure plus 1500 ms before the retry: just enough for the
        // second request.
        pump.Advance(TimeSpan::FromMilliseconds(4500));
        Finish(task);
        EXPECT_EQ(task.Result().PlayFabId, "A1");
        EXPECT_EQ(client->Count("LoginWithEmailAddress"), 2);
    }
}

TEST_F(EmailSignInTest, FailuresThatAreNotTransportErrorsComeAtOnceWithoutRetry) {
    // Only one reply is scripted, so a mistaken retry would get the default success and the test
    // would see no failure.
    client->Email.Replies = {LoginReply::Fail(ServiceError(401, "InvalidEmailOrPassword", 1142, "Invalid email address or password"))};
    auto task = front->LoginWithEmailAsync("ann@example.org", "password1", std::nullopt);
    Finish(task);
    EXPECT_EQ(client->Count("LoginWithEmailAddress"), 1);
    try {
        task.Result();
        FAIL();
    } catch (const PlayFabAuthException& e) {
        EXPECT_EQ(e.HttpCode, 401);
        EXPECT_EQ(e.Error, "InvalidEmailOrPassword");
    }
    // Compares the whole list, so a name, link or token request would be noticed as well as a
    // second sign-in.
    EXPECT_EQ(client->Calls, std::vector<std::string>{"LoginWithEmailAddress"}) << "no follow-up step after a failure";
}

TEST_F(EmailSignInTest, ACancelledSignInEndsDuringTheRetryWait) {
    client->Email.Replies = {LoginReply::Fail(ServiceError(409, "Conflict", 1, "conflict"))};
    kelvo::platform::CancellationTokenSource source;
    auto task = front->LoginWithEmailAsync("ann@example.org", "password1", std::nullopt, source.Token());
    // The wait after the failure ends at 3000 ms and the retry is due at 4500, so 3500 lies inside
    // the second wait.
    pump.Advance(TimeSpan::FromMilliseconds(3500));
    source.Cancel();
    Finish(task);
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(client->Count("LoginWithEmailAddress"), 1);
    // Runs past the moment the retry was due, so that timers left over from the cancelled sign-in
    // fire while the fixture still exists.
    pump.Advance(TimeSpan::FromSeconds(5));
}

TEST_F(EmailSignInTest, AVerifiedSignInSetsTheTrimmedNameLinksTheNewDeviceIdAndGetsTheToken) {
    client->Email.Default = LoginReply::Ok(SignedIn("A1", "Ann", EmailVerificationStatus::Confirmed, "ann@example.org"));
    // The typed address differs from the one the service returns, so the check on Email shows that
    // the service's wins.
    auto task = front->LoginWithEmailAsync("typed@example.org", "password1", std::string("  Annie "));
    Finish(task);
    const AuthState& state = task.Result();
    EXPECT_EQ(state.PlayFabId, "A1");
    EXPECT_EQ(state.DisplayName, "Annie");
    EXPECT_EQ(state.Email, "ann@example.org");
    EXPECT_EQ(state.PhotonToken, "rooms-token");
    EXPECT_TRUE(state.EmailVerified);
    // The order matters: the account information is read before linking, because it decides
    // whether a link is needed, and the token comes last.
    EXPECT_EQ(client->Calls, (std::vector<std::string>{"LoginWithEmailAddress", "UpdateUserTitleDisplayName", "GetAccountInfo",
                                                       "LinkCustomID", "GetPhotonAuthenticationToken"}));
    EXPECT_EQ(client->DisplayName.Requests[0].DisplayName, "Annie");
    // The profile and account parts have to be asked for with the sign-in; the name, the
    // verification status and the private address are read from that one answer.
    const auto& params = *client->Email.Requests[0].InfoRequestParameters;
    EXPECT_TRUE(params.GetPlayerProfile && params.GetUserAccountInfo && params.ProfileConstraints->ShowDisplayName &&
                params.ProfileConstraints->ShowContactEmailAddresses);
    EXPECT_EQ(client->Token.Requests[0].PhotonApplicationId, AppId);

    auto deviceId = preferences->FindString(PreferenceKeys::DeviceCustomId);
    ASSERT_TRUE(deviceId);
    // The new id is 32 lowercase hexadecimal digits, the text form of 16 bytes.
    EXPECT_EQ(deviceId->size(), 32u);
    EXPECT_EQ(deviceId->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_GE(preferences->SaveCount(), 1);
    EXPECT_EQ(client->Link.Requests[0].CustomId, *deviceId);
    // A forced link moves the id to this account even if another account holds it.
    EXPECT_TRUE(client->Link.Requests[0].ForceLink);
    EXPECT_TRUE(log.Contains("Email verification status: a***@example.org=Confirmed"));
}

TEST_F(EmailSignInTest, TheFollowUpStepsAreSkippedOrOnlyWarnedAbout) {
    preferences->SetString(PreferenceKeys::DeviceCustomId, "0123456789abcdef0123456789abcdef");
    // The name equals the service's once trimmed, the custom id is the device's already, and no contact list.
    client->Email.Default = LoginReply::Ok(SignedIn("A1", "Ann", std::nullopt));
    accounts::UserAccountInfo info{"A1", {}, {}, accounts::UserCustomIdInfo{"0123456789abcdef0123456789abcdef"}};
    client->AccountInfo.Default = Reply<accounts::GetAccountInfoResult>::Ok({info});
    // The token request fails with status 400, but the sign-in still succeeds and merely lacks a
    // token.
    client->Token.Replies = {Reply<accounts::GetPhotonAuthenticationTokenResult>::Fail(
        ServiceError(400, "EmailNotVerified", 1, "Email not verified"))};
    auto task = front->LoginWithEmailAsync("ann@example.org", "password1", std::string(" Ann "));
    Finish(task);
    const AuthState& state = task.Result();
    EXPECT_EQ(client->Count("UpdateUserTitleDisplayName"), 0);
    EXPECT_EQ(client->Count("LinkCustomID"), 0);
    EXPECT_FALSE(state.PhotonToken);
    EXPECT_FALSE(state.EmailVerified);
    EXPECT_EQ(state.Email, "ann@example.org") << "the address given, when the service sends none";
    EXPECT_TRUE(log.Contains("No contact email addresses found in player profile"));
    EXPECT_TRUE(log.Contains("[Auth] GetPhotonToken failed (non-blocking): Email not verified"));
}

TEST_F(EmailSignInTest, ADisplayNameAnswerAfterTenSecondsIsIgnoredAndTheSignInGoesOn) {
    // The reply comes after 11 s, one second beyond the 10 s limit of the step.
    client->DisplayName.Replies = {
        Reply<accounts::UpdateUserTitleDisplayNameResult>::Ok({std::string("Late")}, TimeSpan::FromSeconds(11))};
    auto task = front->LoginWithEmailAsync("ann@example.org", "password1", std::string("Late"));
    pump.Advance(TimeSpan::FromMilliseconds(9999), TimeSpan::FromMilliseconds(9999));
    // At 9999 ms the name step is still waiting, so the next one must not have begun.
    EXPECT_EQ(client->Count("GetAccountInfo"), 0) << "the steps run one after another";
    pump.Advance(TimeSpan::FromMilliseconds(1), TimeSpan::FromMilliseconds(1));
    Finish(task);
    // The name from the sign-in answer stays, because the update was never confirmed in time.
    EXPECT_EQ(task.Result().DisplayName, "Ann");
    EXPECT_TRUE(log.Contains("[Auth] UpdateDisplayName failed (non-blocking): Operation timed out after 10000ms"));
    EXPECT_EQ(client->Count("GetPhotonAuthenticationToken"), 1);
    // The late answer arrives and changes nothing.
    pump.Advance(TimeSpan::FromSeconds(2));
    EXPECT_EQ(task.Result().DisplayName, "Ann");
}

TEST_F(EmailSignInTest, LogLinesCarryNoWholeAddressPasswordOrToken) {
    // A pending address sends the sign-in through the unconfirmed path, and its status line must
    // mask the address too.
    client->Email.Default = LoginReply::Ok(SignedIn("A1", "Ann", EmailVerificationStatus::Pending, "ann@example.org"));
    auto task = front->LoginWithEmailAsync("ann@example.org", "password1", std::nullopt);
    Finish(task);
    auto resend = front->ResendEmailVerificationAsync(std::string("ann@example.org"));
    Finish(resend);
    auto reset = front->SendPasswordResetEmailAsync("ann@example.org");
    Finish(reset);
    EXPECT_TRUE(resend.Result());
    EXPECT_TRUE(reset.Result());
    // Searches all lines from the sign-in, the resend and the reset together. The masked
    // "a***@example.org" does not contain "ann@", so it passes.
    for (const auto& line : log.Messages()) {
        EXPECT_EQ(line.find("ann@"), std::string::npos) << line;
        EXPECT_EQ(line.find("password1"), std::string::npos) << line;
        EXPECT_EQ(line.find("rooms-token"), std::string::npos) << line;
    }
    EXPECT_TRUE(log.Contains("[Auth] Calling AddOrUpdateContactEmail for: a***@example.org"));
    EXPECT_TRUE(log.Contains("[Auth] AddOrUpdateContactEmail succeeded for a***@example.org. Check PlayFab Automation"));
    EXPECT_TRUE(log.Contains("[Auth] Email verification resent to: a***@example.org"));
    EXPECT_TRUE(log.Contains("[Auth] SendAccountRecoveryEmail succeeded for a***@example.org"));
    EXPECT_TRUE(log.Contains("[Auth] Password reset email sent to: a***@example.org"));
    const auto& recovery = client->Recovery.Requests.at(0);
    // "T1" is the title id the scripted client reports, so the front takes it from the client.
    EXPECT_EQ(recovery.TitleId, "T1");
    EXPECT_EQ(recovery.EmailTemplateId, "9E2B47D1C05A3F68");
}

}  // namespace
}  // namespace kelvo_ui::Auth::testing
