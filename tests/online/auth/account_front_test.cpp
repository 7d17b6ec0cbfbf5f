// The account front's other operations over a scripted service: silent sign-in, registration, the two
// mails, the device id, the failure record, the rooms-service values and the process-wide holder.
#include "online/auth/auth_runtime.h"
#include "online/auth/email_log_mask.h"
#include "online/auth/play_fab_photon_authenticator.h"
#include "presentation/settings/preference_keys.h"
#include "platform/accounts/account_service_client_locator.h"
#include "platform/core/process_state.h"
#include "platform/rooms/in_process_rooms_client.h"
#include "platform/rooms/rooms_service.h"
#include "auth_front_fixture.h"

namespace kelvo_ui::Auth::testing {
namespace {

using accounts::EmailVerificationStatus;
using LoginReply = Reply<accounts::LoginResult>;

// GoogleTest builds a new fixture object for each test, so scripted replies, stored preferences
// and captured log lines carry over between the steps inside one test but not from one test to the
// next.
class AccountFrontTest : public AuthFrontFixture {};

// The steps run in order on one front: first the lookup of the stored id, then the sign-in answer,
// then the token. Each step lets the sign-in get one stage further, so a block moved elsewhere
// would meet different stored state.
TEST_F(AccountFrontTest, SilentSignInNeedsAStoredIdAKnownAccountAndAToken) {
    auto none = front->SilentLoginWithDeviceAsync();
    Finish(none);
    EXPECT_FALSE(none.Result());
    EXPECT_TRUE(client->Calls.empty()) << "no device id, no request";

    // An empty stored id counts as no id, so the call still ends before any request is sent.
    preferences->SetString(PreferenceKeys::DeviceCustomId, "");
    auto empty = front->SilentLoginWithDeviceAsync();
    Finish(empty);
    EXPECT_FALSE(empty.Result());
    EXPECT_TRUE(client->Calls.empty());

    // The id stays stored from here on. An unknown account gives an empty result, not an
    // exception: the request goes out with CreateAccount false, so a silent sign-in cannot
    // register a new player, and the token is not asked for.
    preferences->SetString(PreferenceKeys::DeviceCustomId, "d1");
    client->CustomId.Replies = {LoginReply::Fail(ServiceError(400, "AccountNotFound", 1001, "Account not found"))};
    auto unknown = front->SilentLoginWithDeviceAsync();
    Finish(unknown);
    EXPECT_FALSE(unknown.Result());
    ASSERT_EQ(client->CustomId.Requests.size(), 1u);
    EXPECT_FALSE(client->CustomId.Requests[0].CreateAccount);
    EXPECT_EQ(client->Count("GetPhotonAuthenticationToken"), 0);

    // A successful reply that carries no account is treated like an unknown one: the result is
    // empty and nothing is thrown.
    client->CustomId.Replies = {LoginReply::Ok(accounts::LoginResult{})};
    auto emptyAnswer = front->SilentLoginWithDeviceAsync();
    Finish(emptyAnswer);
    EXPECT_FALSE(emptyAnswer.Result());

    // Here the sign-in succeeds and the token request is refused. Unlike the unknown account
    // above, this comes out as an exception when Result() is read.
    client->Token.Replies = {Reply<accounts::GetPhotonAuthenticationTokenResult>::Fail(
        ServiceError(400, "EmailNotVerified", 1, "Email not verified"))};
    auto tokenless = front->SilentLoginWithDeviceAsync();
    Finish(tokenless);
    EXPECT_THROW(tokenless.Result(), PlayFabAuthException) << "the token's failure fails the operation";

    // The verified flag does not depend on the private address: a Confirmed status sets
    // EmailVerified even though the answer holds no e-mail and Email stays empty.
    client->CustomId.Replies = {LoginReply::Ok(SignedIn("A1", std::nullopt, EmailVerificationStatus::Confirmed))};
    auto known = front->SilentLoginWithDeviceAsync();
    Finish(known);
    ASSERT_TRUE(known.Result());
    EXPECT_EQ(known.Result()->DisplayName, "Player");
    EXPECT_FALSE(known.Result()->Email) << "no private e-mail in the answer";
    EXPECT_TRUE(known.Result()->EmailVerified);
    EXPECT_EQ(known.Result()->PhotonToken, "rooms-token");
    // The SetString calls above do not raise the save count, so zero here means that none of the
    // sign-ins in this test saved the store.
    EXPECT_EQ(preferences->SaveCount(), 0) << "nothing written";
    EXPECT_EQ(preferences->GetString(PreferenceKeys::DeviceCustomId), "d1");
}

TEST_F(AccountFrontTest, RegistrationSurvivesAFailedContactAddressButNotOtherFailures) {
    // Default answers when Replies holds nothing, and a queued reply takes precedence. That is why
    // the first registration succeeds on Default and the second one below fails on its queued
    // reply.
    client->Register.Default = Reply<accounts::RegisterPlayFabUserResult>::Ok({"A2", "t", std::nullopt});
    client->Contact.Replies = {Reply<accounts::EmptyResult>::Fail(ServiceError(400, "InvalidParams", 1000, "Invalid input"))};
    auto task = front->RegisterWithEmailAsync("bob@example.org", "password1", "Bob");
    Finish(task);
    const AuthState& state = task.Result();
    EXPECT_EQ(state.PlayFabId, "A2");
    EXPECT_EQ(state.DisplayName, "Bob");
    EXPECT_EQ(state.Email, "bob@example.org");
    EXPECT_FALSE(state.PhotonToken);
    EXPECT_FALSE(state.EmailVerified);
    // The contact step's failure is visible only in the log: the returned state is complete, and
    // these three lines carry the service's message, its error name and the HTTP status.
    EXPECT_TRUE(log.Contains("Failed to add contact email for verification: Invalid input"));
    EXPECT_TRUE(log.Contains("[Auth] AddOrUpdateContactEmail FAILED: Invalid input (Code: InvalidParams, HttpCode: 400)"));
    EXPECT_TRUE(log.Contains("[Auth] Error details: HTTP 400 InvalidParams: Invalid input"));
    // Registration sends an e-mail and a display name but no user name, so the request must not
    // demand both a user name and an e-mail.
    EXPECT_FALSE(client->Register.Requests[0].RequireBothUsernameAndEmail);

    // When the registration call itself fails there is no account to return, so the task fails and
    // its exception carries the service's message.
    client->Register.Replies = {Reply<accounts::RegisterPlayFabUserResult>::Fail(
        ServiceError(400, "NameNotAvailable", 1058, "Name not available"))};
    auto taken = front->RegisterWithEmailAsync("bob@example.org", "password1", "Bob");
    Finish(taken);
    EXPECT_EQ(FailureMessage(taken), "Name not available");
}

TEST_F(AccountFrontTest, TheMailOperationsAnswerFalseForServiceFailuresAndSendNothingWithoutAnAddress) {
    // An absent address and an empty one are handled alike. Each pass logs one error, which gives
    // the count of two checked after the loop.
    for (const std::optional<std::string>& email : {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto task = front->ResendEmailVerificationAsync(email);
        Finish(task);
        EXPECT_FALSE(task.Result());
    }
    EXPECT_TRUE(client->Calls.empty());
    EXPECT_EQ(log.Count(kelvo::platform::LogType::Error), 2);
    EXPECT_TRUE(log.Contains("[Auth] Cannot resend verification: no email provided"));

    // Resending works by submitting the contact address again, so it is the Contact script that
    // decides the outcome, as in registration.
    client->Contact.Replies = {Reply<accounts::EmptyResult>::Fail(ServiceError(401, "NotAuthenticated", 1074, "Not signed in"))};
    auto resend = front->ResendEmailVerificationAsync(std::string("ann@example.org"));
    Finish(resend);
    EXPECT_FALSE(resend.Result());
    EXPECT_TRUE(log.Contains("[Auth] Failed to resend email verification: Not signed in"));

    // Finish does not advance virtual time, so the 429 has to be answered without a timed wait.
    // Two lines are logged, one naming the service call and one naming the operation.
    client->Recovery.Replies = {Reply<accounts::EmptyResult>::Fail(ServiceError(429, "TooManyRequests", 1199, "Too many requests"))};
    auto reset = front->SendPasswordResetEmailAsync("ann@example.org");
    Finish(reset);
    EXPECT_FALSE(reset.Result());
    EXPECT_TRUE(log.Contains("[Auth] SendAccountRecoveryEmail FAILED: Too many requests"));
    EXPECT_TRUE(log.Contains("[Auth] Failed to send password reset email: Too many requests"));
}

// The chosen id is observed through the link request that an e-mail sign-in sends, and then
// compared with what the store holds afterwards.
TEST_F(AccountFrontTest, TheDeviceIdIsTheStoredOneElseThePlatformsElseANewGuid) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> platform;
        std::optional<std::string> expected;  // none: a new GUID
    };
    // An empty stored id falls through to the platform's id. A platform answer of "n/a", blanks or
    // nothing falls through to a new GUID.
    const Case cases[] = {
        {"stored-id", "platform-id", "stored-id"},
        {std::nullopt, "platform-id", "platform-id"},
        {"", "platform-id", "platform-id"},
        {std::nullopt, "n/a", std::nullopt},
        {std::nullopt, "  ", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform.value_or("(none)"));
        // The store is shared by all the cases and each sign-in leaves its id there. Without this
        // delete, the second case would find "stored-id" from the first instead of reaching
        // "platform-id".
        preferences->DeleteKey(PreferenceKeys::DeviceCustomId);
        if (c.stored) preferences->SetString(PreferenceKeys::DeviceCustomId, *c.stored);
        int saves = preferences->SaveCount();
        PlayFabAuthServiceOptions options;
        options.DeviceUniqueIdentifier = [c] { return c.platform; };
        auto withPlatform = MakeFront(options);
        // Clearing the old requests makes index 0 below belong to this case. If no link request
        // was sent, at(0) throws and the test fails.
        client->Link.Requests.clear();
        auto task = withPlatform->LoginWithEmailAsync("ann@example.org", "password1", std::nullopt);
        Finish(task);
        std::string linked = client->Link.Requests.at(0).CustomId;
        if (c.expected) {
            EXPECT_EQ(linked, *c.expected);
        } else {
            // A GUID is 128 bits, which makes 32 hex digits at four bits each. The expected form
            // is lowercase without hyphens or braces.
            EXPECT_EQ(linked.size(), 32u);
            EXPECT_EQ(linked.find_first_not_of("0123456789abcdef"), std::string::npos) << linked;
        }
        EXPECT_EQ(preferences->GetString(PreferenceKeys::DeviceCustomId), linked);
        // The difference is taken from the count read after the setup. A stored "stored-id"
        // expects 0 saves, while a stored "" expects 1, because an empty id is replaced just like
        // a missing one.
        EXPECT_EQ(preferences->SaveCount() - saves, c.stored && !c.stored->empty() ? 0 : 1) << "a new id is saved at once";
    }
}

// In contrast to the silent sign-in, this one sets CreateAccount. A refused display name fails the
// whole operation even though the sign-in before it succeeded.
TEST_F(AccountFrontTest, DeviceSignInCreatesTheAccountSetsTheNameAndFailsWithItsSteps) {
    auto task = front->LoginAsync(std::string("Neo"));
    Finish(task);
    EXPECT_TRUE(client->CustomId.Requests.at(0).CreateAccount);
    EXPECT_EQ(task.Result().DisplayName, "Neo");
    client->DisplayName.Replies = {Reply<accounts::UpdateUserTitleDisplayNameResult>::Fail(
        ServiceError(400, "NameNotAvailable", 1058, "Name not available"))};
    auto failing = front->LoginAsync(std::string("Taken"));
    Finish(failing);
    EXPECT_EQ(FailureMessage(failing), "Name not available");
}

TEST_F(AccountFrontTest, ServiceErrorsBecomeTheFailureRecord) {
    struct Case {
        std::optional<std::string> name;
        int code;
        std::optional<std::map<std::string, std::vector<std::string>>> details;
        std::string error;
        std::string flattened;
    };
    // The error name is used when it has text; otherwise the numeric code is written in decimal,
    // so an absent name with code 1234 gives "1234". Details are joined in the map's key order,
    // with commas between values and "; " between keys: a with x and y, then b with z, gives
    // "a:x,y; b:z". Absent and empty details both give an empty string.
    const Case cases[] = {
        {"InvalidParams", 1000, std::map<std::string, std::vector<std::string>>{{"a", {"x", "y"}}, {"b", {"z"}}}, "InvalidParams",
         "a:x,y; b:z"},
        {"NameNotAvailable", 1058, std::nullopt, "NameNotAvailable", ""},
        {std::nullopt, 1234, std::nullopt, "1234", ""},
        {"", 77, std::map<std::string, std::vector<std::string>>{}, "77", ""},
    };
    for (const auto& c : cases) {
        auto error = ServiceError(400, c.name, c.code, "m");
        error.ErrorDetails = c.details;
        PlayFabAuthException converted = PlayFabAuthService::ToAuthException(error);
        EXPECT_EQ(converted.Error, c.error);
        EXPECT_EQ(converted.Details, c.flattened);
        EXPECT_EQ(converted.HttpCode, 400);
    }
    // Absent error and detail values print as nothing after their labels. what() returns the bare
    // message, which is the text FailureMessage hands to the other tests.
    PlayFabAuthException text(401, std::nullopt, "Invalid email or password", std::nullopt);
    EXPECT_EQ(text.ToString(), "PlayFabAuthException(Http=401, Error=, Message=Invalid email or password, Details=)");
    EXPECT_STREQ(text.what(), "Invalid email or password");

    // FAIL() records the failure and returns, so it does not end up in the catch below. An
    // exception of another type leaves the test body and fails the test.
    try {
        PlayFabAuthService absent(std::nullopt, client);
        FAIL();
    } catch (const kelvo::platform::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "photonAppId");
    }
}

TEST(EmailLogMaskTest, KeepsTheFirstCharacterAndTheDomain) {
    // The three stars are fixed whatever the length: "A" becomes "A***". Text without an at sign
    // keeps just its first character. The last case starts with a two-byte UTF-8 letter that must
    // be kept whole. In such literals a hex escape swallows any hex digits that follow it, so the
    // next letter must not be one of a to f.
    const std::pair<const char*, const char*> cases[] = {
        {"ann.lee@example.org", "a***@example.org"}, {"A@b.c", "A***@b.c"}, {"@example.org", "***@example.org"},
        {"no-at-sign", "n***"}, {"", ""}, {"\xc3\xa9lise@example.fr", "\xc3\xa9***@example.fr"},
    };
    for (const auto& [email, masked] : cases) EXPECT_EQ(MaskEmailForLog(email), masked) << email;
}

// Keeps what the rooms service was asked to verify.
class RecordingVerifier final : public kelvo::platform::IRoomsAuthVerifier {
public:
    kelvo::platform::RoomsAuthVerdict Verify(const kelvo::platform::RoomsAuthValues& values) override {
        // The values are recorded before the verdict, so a rejected attempt appears in the list
        // too.
        seen.push_back(values);
        return {values.Token.empty() ? kelvo::platform::RoomsAuthOutcome::Rejected : kelvo::platform::RoomsAuthOutcome::Accepted,
                values.Token.empty() ? "no token" : ""};
    }
    std::vector<kelvo::platform::RoomsAuthValues> seen;
};

TEST(PhotonAuthenticatorTest, TheAccountGoesAsUsernameAndTokenAndAnAbsentOneChangesNothing) {
    AuthState state{"A1", "Ann", std::nullopt, std::string("tok"), true};
    auto values = PlayFabPhotonAuthenticator::BuildAuthValues(state);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->Username, "A1");
    EXPECT_EQ(values->Token, "tok");
    EXPECT_FALSE(PlayFabPhotonAuthenticator::BuildAuthValues(std::nullopt));
    AuthState tokenless = state;
    // A state without a token still yields values, with an empty token, which the verifier above
    // would reject. Only an absent state yields no values at all.
    tokenless.PhotonToken.reset();
    EXPECT_EQ(PlayFabPhotonAuthenticator::BuildAuthValues(tokenless)->Token, "");

    auto verifier = std::make_shared<RecordingVerifier>();
    auto service = std::make_shared<kelvo::platform::RoomsService>(kelvo::platform::RoomsServiceSettings{"app", "PlayFabId", {}}, verifier);
    kelvo::platform::InProcessRoomsClient rooms(service);
    PlayFabPhotonAuthenticator::ApplyAuthentication(state, rooms);
    // This second call must leave the first call's values in place. If it cleared them, the
    // verifier would not see "A1" and "tok" on connecting.
    PlayFabPhotonAuthenticator::ApplyAuthentication(std::nullopt, rooms);
    ASSERT_TRUE(rooms.Connect("app"));
    // Two ApplyAuthentication calls and one connect produce a single verification, so applying the
    // values does not itself contact the service.
    ASSERT_EQ(verifier->seen.size(), 1u);
    EXPECT_EQ(verifier->seen[0].Username, "A1");
    EXPECT_EQ(verifier->seen[0].Token, "tok");
}

TEST(AuthRuntimeTest, TheProcessResetForgetsTheFrontAndTheAccount) {
    // All three process-wide slots are filled first, since checking them for emptiness would prove
    // nothing otherwise. The local client keeps its own reference, so the reset empties the slots
    // without destroying the client.
    AuthRuntime::SetState(AuthState{"A1", "Ann", std::nullopt, std::nullopt, true});
    auto client = std::make_shared<ScriptedAccountServiceClient>();
    AuthRuntime::SetService(std::make_shared<PlayFabAuthService>(std::string("app"), client));
    accounts::AccountServiceClientLocator::SetCurrent(client);
    kelvo::platform::ProcessState::ResetAll();
    EXPECT_FALSE(AuthRuntime::State());
    EXPECT_FALSE(AuthRuntime::Service());
    EXPECT_FALSE(accounts::AccountServiceClientLocator::Current());
}

}  // namespace
}  // namespace kelvo_ui::Auth::testing
