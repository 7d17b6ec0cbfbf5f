// The sign-in form: its input checks, its modes and labels, the primary action against a scripted account
// front (creation, sign-in, the failures and what each does to the form), and its throttle on the frame clock.
#include <gtest/gtest.h>

#include <stdexcept>

#include "presentation/messages/message_provider.h"
#include "presentation/settings/preference_keys.h"
#include "navigation_fixture.h"
#include "platform/host/frame_clock.h"
#include "platform/prefs/preferences.h"

namespace kelvo_ui::testing {
namespace {

using Auth::AuthRuntime;
using Auth::PlayFabAuthException;

// Each helper leaves the form ready for the next tap on primary. That one button signs in or
// creates an account depending on isCreateAccountMode, so a test sets the mode first, then fills
// the fields, taps, answers the newest pending source and runs a frame.
class SignInFormTest : public NavigationTest {
protected:
    // Overwrites all three fields, so leaving out the nickname clears one from an earlier step.
    // SetText still applies a field's character limit.
    void Fill(const std::string& e, const std::string& p, const std::string& n = "") {
        email->SetText(e);
        password->SetText(p);
        nickname->SetText(n);
    }
    // The toggle flips the mode, so a tap while already creating would lead back to sign-in; the
    // check makes repeated calls harmless.
    void CreateMode() {
        if (!navigation->isCreateAccountMode) toggle->onClick.Invoke();
    }
    // Creates an account through the free name and a registration the service answers unconfirmed; the
    // sign-in that follows at once is the test's.
    void RegisterUnconfirmed(const std::string& e, const std::string& n) {
        CreateMode();
        Fill(e, "secret1", n);
        primary->onClick.Invoke();
        nameChecks.back().TrySetResult(true);
        // The registration is requested only when this frame delivers the free name; before it,
        // registrations.back() would be missing or belong to an earlier account.
        Frame();
        service->registrations.back().TrySetResult(Account(false, ""));
        Frame();
    }
};

TEST_F(SignInFormTest, InputChecksInOrderFirstFailureWins) {
    StartOnSignInScreen();
    struct Case {
        bool create;
        const char *email, *password, *nickname;
        // Unset means the entry is accepted.
        std::optional<MessageKey> error;
    };
    // The bounds shown here: an address of at least 5 characters after trimming, a password of at
    // least 6 untrimmed, and a nickname of 3 to 16 after trimming, checked only when creating. "
    // ab " is 4 characters as typed but 2 once trimmed, so it is too short; "abcdef" is long
    // enough for an address but has no @.
    const Case cases[] = {
        {false, "a@b.", "123456", "", MessageKey::AuthValidation_InvalidEmail},  // 4 characters
        {false, "a@b.c", "123456", "", std::nullopt},                            // 5
        {false, "  a@b.c  ", "123456", "", std::nullopt},                        // trimmed
        {false, "abcdef", "123456", "", MessageKey::AuthValidation_InvalidEmail},
        {false, "   ", "1", "", MessageKey::AuthValidation_InvalidEmail},  // the first failure wins
        {false, "a@b.c", "12345", "", MessageKey::AuthValidation_PasswordTooShort},
        {false, "a@b.c", "      ", "", std::nullopt},   // the password is not trimmed
        {false, "a@b.c", "123456", "x", std::nullopt},  // sign-in ignores the nickname
        {true, "a@b.c", "123456", " ab ", MessageKey::AuthValidation_NicknameTooShort},
        {true, "a@b.c", "123456", "abc", std::nullopt},
        {true, "a@b.c", "123456", "abcdefghijklmnop", std::nullopt},                                 // 16
        {true, "a@b.c", "123456", "abcdefghijklmnopq", MessageKey::AuthValidation_NicknameTooLong},  // 17
    };
    // The field takes at most 16 characters; the check stands behind it for a field without a limit.
    nickname->SetText("abcdefghijklmnopq");
    EXPECT_EQ("abcdefghijklmnop", nickname->GetText());
    // A limit of 0 means none. With the limit of 16 still on, the 17-character case would be cut
    // to 16 and pass the check.
    nickname->SetCharacterLimit(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + "/" + c.password + "/" + c.nickname);
        Fill(c.email, c.password, c.nickname);
        // Stays unset for an accepted entry, so one comparison covers both outcomes of
        // ValidateAuthInputs, which answers the finished text or nothing.
        std::optional<std::string> expected;
        if (c.error) expected = Message(*c.error);
        EXPECT_EQ(expected, navigation->ValidateAuthInputs(c.create));
    }
    // A refused entry takes the banner from whoever held it.
    banner->Show(Owner::MatchMaking, "lobby");
    Fill("nope", "123456");
    primary->onClick.Invoke();
    EXPECT_EQ(Owner::MainMenu, banner->GetCurrentOwner());
    EXPECT_EQ(Message(MessageKey::AuthValidation_InvalidEmail), BannerText());
    // The check runs before anything is sent, so a refused entry costs no request.
    EXPECT_EQ(0, service->Count("Login"));
}

TEST_F(SignInFormTest, ModesSwapLabelsTheNicknameFieldAndTheBannerText) {
    StartOnSignInScreen();
    const auto label = [](ui::Button* b) {
        return b->GetGameObject()->FindChild("Label")->GetComponent<ui::Text>()->GetText();
    };
    EXPECT_EQ(Message(MessageKey::Button_SignIn), label(primary));
    EXPECT_EQ(Message(MessageKey::Button_CreateAccount), label(toggle));
    EXPECT_FALSE(nickname->GetGameObject()->ActiveSelf());
    EXPECT_EQ(ui::InputField::ContentType::Password, password->GetContentType());
    // Makes the password readable first, so that the mode switch below has something to hide
    // again.
    navigation->TogglePasswordVisibility();
    EXPECT_EQ(ui::InputField::ContentType::Standard, password->GetContentType());

    toggle->onClick.Invoke();
    EXPECT_EQ(Message(MessageKey::Button_SignUp), label(primary));
    EXPECT_EQ(Message(MessageKey::Button_BackToSignIn), label(toggle));
    EXPECT_TRUE(nickname->GetGameObject()->ActiveSelf());
    EXPECT_EQ(Message(MessageKey::Auth_CreateAnAccount), BannerText());
    EXPECT_EQ(ui::InputField::ContentType::Password, password->GetContentType());  // hidden again
    // The field holds its placeholder under a more general type; the cast succeeds because the
    // fixture put a Text there.
    EXPECT_EQ(Message(MessageKey::Placeholder_Email), dynamic_cast<ui::Text*>(email->placeholder.Get())->GetText());
    toggle->onClick.Invoke();
    EXPECT_EQ(Message(MessageKey::Auth_SignInToAccount), BannerText());
}

TEST_F(SignInFormTest, CreatingAnAccountChecksTheNameRegistersAndReturnsToSignIn) {
    StartOnSignInScreen();
    CreateMode();
    // The spaces and capitals are deliberate: the checks trim their own view of the address and
    // nickname, while the values passed on stay as typed.
    Fill(" Ann@Example.org ", "secret1", "  Ann ");
    primary->onClick.Invoke();
    // No frame is needed yet: the tap itself runs the action up to its first wait, with the banner
    // processing and the button locked by then.
    EXPECT_EQ(Message(MessageKey::Auth_CheckingNickname), BannerText());
    EXPECT_TRUE(banner->IsProcessing());
    EXPECT_FALSE(primary->Interactable());
    ASSERT_EQ(std::vector<std::string>{"  Ann "}, checkedNames);  // as typed: the service trims
    nameChecks.front().TrySetResult(true);
    Frame();
    EXPECT_EQ(Message(MessageKey::Auth_CreatingAccount), BannerText());
    // The registration follows the free name without another tap.
    ASSERT_EQ(1, service->Count("Register"));
    EXPECT_EQ(" Ann@Example.org ", service->calls.back().email);
    service->registrations.front().TrySetResult(Account(false, ""));
    Frame();
    // It tries the new account at once; a service that wants the mail first answers unverified.
    ASSERT_EQ(1, service->Count("Login"));
    EXPECT_EQ(" Ann@Example.org ", service->calls.back().email);
    service->logins.back().TrySetResult(Account(false, ""));
    Frame();
    EXPECT_EQ(Message(MessageKey::Auth_AccountCreatedVerifyEmail), BannerText());
    EXPECT_FALSE(navigation->isCreateAccountMode);
    EXPECT_FALSE(AuthRuntime::State());
    // The service answered with an empty display name, so the typed nickname is the one kept,
    // spaces included.
    EXPECT_EQ("  Ann ", kelvo::platform::Preferences::Current().GetString(PreferenceKeys::UserNickname));
    // The next allowed time is the present moment and not a later one: a creation that succeeded
    // imposes no wait. The clock counts in double, hence the cast.
    EXPECT_FLOAT_EQ(static_cast<float>(kelvo::platform::host::FrameClock::Current().Time()),
                    navigation->nextAuthAllowedTime);
    EXPECT_FALSE(banner->IsProcessing());
    EXPECT_TRUE(primary->Interactable());

    // A taken name stops before the registration.
    CreateMode();
    // The fields still hold the first entry, so it passes the input checks again and goes as far
    // as the name check.
    primary->onClick.Invoke();
    nameChecks.back().TrySetResult(false);
    Frame();
    EXPECT_EQ(Message(MessageKey::AuthError_NicknameAlreadyTaken), BannerText());
    // Still the one registration from the first half.
    EXPECT_EQ(1, service->Count("Register"));
}

// A service that confirms the address at once: no "check your e-mail", the account is signed in and the
// flow goes on to the menu as after a verified sign-in. A sign-in that fails after the creation falls back
// to the mail message.
TEST_F(SignInFormTest, AnAccountConfirmedAtOnceIsSignedInStraightAway) {
    StartOnSignInScreen();
    RegisterUnconfirmed("ann@example.org", "Ann");
    ASSERT_EQ(1, service->Count("Login"));
    // The name differs from the typed "Ann" to show which one wins: the service's, both in the
    // state and in the preferences.
    service->logins.back().TrySetResult(Account(true, "Annie"));
    Frame();
    // Must stop the test here, since the next line dereferences the state.
    ASSERT_TRUE(AuthRuntime::State());
    EXPECT_EQ("Annie", AuthRuntime::State()->DisplayName);
    EXPECT_EQ("Annie", kelvo::platform::Preferences::Current().GetString(PreferenceKeys::UserNickname));
    EXPECT_FALSE(navigation->isCreateAccountMode);
    // A confirmed account does not open the menu by itself; the version answer has to arrive
    // first, and until then the sign-in screen stays.
    EXPECT_EQ(Message(MessageKey::Version_Checking), BannerText());
    ASSERT_EQ(1u, service->versions.size());
    service->versions.front().TrySetResult(VersionCheckResult::Compatible());
    Frame();
    EXPECT_FALSE(signInCanvas->ActiveSelf());
    EXPECT_TRUE(mainMenuCanvas->ActiveSelf());

    // Clears the first account; otherwise it would still be stored and the last check of this test
    // could not tell whether the failed sign-in stored anything.
    AuthRuntime::SetState(std::nullopt);
    RegisterUnconfirmed("ben@example.org", "Ben");
    // The account already exists at this point, so the failure is not shown as an error and the
    // form is left for a sign-in after the mail.
    service->logins.back().TrySetException(
        PlayFabAuthException(503, std::string("ServiceUnavailable"), "down", std::nullopt));
    Frame();
    EXPECT_EQ(Message(MessageKey::Auth_AccountCreatedVerifyEmail), BannerText());
    EXPECT_FALSE(AuthRuntime::State());
}

TEST_F(SignInFormTest, ASignInStoresOnlyAVerifiedAccountAndContinuesToTheMenu) {
    StartOnSignInScreen();
    // Unverified, without a sign-in panel: the banner asks to check the inbox.
    Fill("ann@example.org", "secret1");
    primary->onClick.Invoke();
    EXPECT_EQ(Message(MessageKey::Auth_SigningIn), BannerText());
    service->logins.back().TrySetResult(Account(false));
    Frame();
    EXPECT_EQ(Message(MessageKey::Email_PleaseVerifyCheckInbox), BannerText());
    EXPECT_FALSE(AuthRuntime::State());
    // With the panel: the error with its resend link.
    navigation->signInController = &panel;
    // The unverified answer left the fields filled and set no wait, so a tap alone repeats the
    // sign-in.
    primary->onClick.Invoke();
    service->logins.back().TrySetResult(Account(false));
    Frame();
    // Guards the indexing below: with an empty list shown[0] would be invalid.
    ASSERT_EQ(1u, panel.shown.size());
    EXPECT_EQ(Message(MessageKey::Email_PleaseVerify), panel.shown[0].text);
    EXPECT_EQ(MessageKey::Button_ResendVerification, panel.shown[0].key);
    EXPECT_EQ("resend_verification", panel.shown[0].id);
    EXPECT_FALSE(AuthRuntime::State());

    // Verified: stored, the nickname kept, the version checked, then the menu.
    primary->onClick.Invoke();
    service->logins.back().TrySetResult(Account(true, "Ann"));
    Frame();
    ASSERT_TRUE(AuthRuntime::State());
    EXPECT_EQ("Ann", kelvo::platform::Preferences::Current().GetString(PreferenceKeys::UserNickname));
    EXPECT_EQ(Message(MessageKey::Version_Checking), BannerText());
    ASSERT_EQ(1u, service->versions.size());
    service->versions.front().TrySetResult(VersionCheckResult::Compatible());
    Frame();
    EXPECT_FALSE(signInCanvas->ActiveSelf());
    EXPECT_TRUE(mainMenuCanvas->ActiveSelf());
    // The version text must not stay over the menu once the flow is done.
    EXPECT_FALSE(banner->IsVisible());
}

TEST_F(SignInFormTest, FailuresBecomeBannerTextsAndActOnTheForm) {
    struct Case {
        const char* name;
        bool create;
        bool withPanel;
        // Logins and registrations share one source type, so a single function can fail either.
        std::function<void(TaskCompletionSource<AuthState>&)> fail;
        std::string text;  // the banner's text after the failure
        // Whether the form is still in creation mode afterwards. backOff tells whether the next
        // allowed time lies ahead of the clock, and panelLink is null where the panel must stay
        // unused.
        bool createAfter;
        bool backOff;
        const char* panelLink;
    };
    const auto service_error = [](int http, const char* error, const char* message) {
        // Captures by copy, because the returned function runs long after service_error has
        // returned; the copied pointers refer to string literals, which last for the whole
        // program.
        return [=](TaskCompletionSource<AuthState>& s) {
            s.TrySetException(PlayFabAuthException(http, std::string(error), message, std::nullopt));
        };
    };
    // A known error name decides where there is one: three of the cases share status 400 and end
    // in different texts. With an empty name the status decides. A taken nickname keeps the
    // creation mode, since another name is enough, while 409 switches to sign-in because the
    // address has an account. The same address error outside creation gives only the general retry
    // text. With the panel the banner keeps "signing in", as the error goes to the panel.
    const Case cases[] = {
        {"not a service error", false, false, [](auto& s) { s.TrySetException(std::runtime_error("socket closed")); },
         "Error: socket closed", false, false, nullptr},
        {"429", false, false, service_error(429, "", "slow down"), Message(MessageKey::AuthError_TooManyRequests),
         false, true, nullptr},
        {"name taken", true, false, service_error(400, "NameNotAvailable", "x"),
         Message(MessageKey::AuthError_NicknameAlreadyTaken), true, false, nullptr},
        {"bad password", false, false, service_error(400, "InvalidEmailOrPassword", "x"),
         Message(MessageKey::AuthError_InvalidCredentials), false, false, nullptr},
        {"401 with the panel", false, true, service_error(401, "", "x"), Message(MessageKey::Auth_SigningIn), false,
         false, "reset_password"},
        {"409 creating", true, false, service_error(409, "", "x"),
         Message(MessageKey::AuthError_EmailAlreadyRegistered), false, false, nullptr},
        {"address taken signing in", false, false, service_error(400, "EmailAddressNotAvailable", "x"),
         Message(MessageKey::AuthError_PleaseTryAgain), false, false, nullptr},
        {"other", false, false, service_error(500, "InternalError", "the service is down"),
         "Error: the service is down", false, false, nullptr},
    };
    StartOnSignInScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.shown.clear();
        navigation->signInController = c.withPanel ? &panel : nullptr;
        // The 429 case leaves a wait behind, and the taps of the cases after it would be ignored.
        navigation->nextAuthAllowedTime = 0;
        navigation->isCreateAccountMode = c.create;
        // The flag was set directly, without the toggle, so the labels and the nickname field have
        // to be brought in line with it here.
        navigation->ApplyAuthModeUIUpdate();
        Fill("ann@example.org", "secret1", "Ann");
        primary->onClick.Invoke();
        if (c.create) {
            // A creation waits for the name first; only after this answer and a frame is there a
            // registration to fail.
            nameChecks.back().TrySetResult(true);
            Frame();
            c.fail(service->registrations.back());
        } else {
            c.fail(service->logins.back());
        }
        Frame();
        EXPECT_EQ(c.text, BannerText());
        EXPECT_EQ(c.createAfter, navigation->isCreateAccountMode);
        // Compared with the clock after the failure's frame, so the zero set above counts as no
        // back-off.
        EXPECT_EQ(c.backOff, navigation->nextAuthAllowedTime > kelvo::platform::host::FrameClock::Current().Time());
        EXPECT_EQ(c.panelLink != nullptr, !panel.shown.empty());
        // Repeats the emptiness check because the expectation above does not stop the test, and
        // shown[0] needs an entry.
        if (c.panelLink && !panel.shown.empty()) {
            EXPECT_EQ(c.panelLink, panel.shown[0].id);
        }
        // Every failure has to release the action; if the flag stayed set, the next case's tap
        // would do nothing.
        EXPECT_FALSE(navigation->authInProgress);
        EXPECT_EQ(email->GetText(), "ann@example.org");  // the fields stay filled
    }
}

TEST_F(SignInFormTest, WithoutABannerTheBackOffAndTheModeSwitchStillHappen) {
    // StartOnSignInScreen always builds a banner, so its steps are repeated here without one.
    MakeNavigation(false);
    Frame();
    service->silents.front().TrySetResult(std::nullopt);
    Frame();
    // Setting the flag is enough for the primary action, which reads it at the tap; the labels do
    // not matter to this test.
    navigation->isCreateAccountMode = true;
    Fill("ann@example.org", "secret1", "Ann");
    primary->onClick.Invoke();
    nameChecks.back().TrySetResult(true);
    Frame();
    service->registrations.back().TrySetException(PlayFabAuthException(409, std::string(""), "x", std::nullopt));
    Frame();
    EXPECT_FALSE(navigation->isCreateAccountMode);
    // The same button now signs in, because the 409 ended the creation mode; otherwise no login
    // would be pending for the next line.
    primary->onClick.Invoke();
    service->logins.back().TrySetException(PlayFabAuthException(429, std::string(""), "x", std::nullopt));
    Frame();
    EXPECT_GT(navigation->nextAuthAllowedTime, kelvo::platform::host::FrameClock::Current().Time());
}

TEST_F(SignInFormTest, TapsDuringAnActionOrTheBackOffDoNothingButInputChecksStillSpeak) {
    StartOnSignInScreen();
    Fill("ann@example.org", "secret1");
    primary->onClick.Invoke();
    primary->onClick.Invoke();  // while the first runs
    // The second tap is dropped, not queued: one request exists and no other follows when it ends.
    EXPECT_EQ(1, service->Count("Login"));
    email->SetText("bad");
    primary->onClick.Invoke();
    // The input checks come before the test for a running action, so a bad address is reported
    // even while a sign-in is pending.
    EXPECT_EQ(Message(MessageKey::AuthValidation_InvalidEmail), BannerText());
    // Valid again, so that only the back-off can hold back the taps below.
    email->SetText("ann@example.org");
    service->logins.back().TrySetException(PlayFabAuthException(429, std::string(""), "x", std::nullopt));
    Frame();
    // Within the 3 s back-off on the frame clock: nothing; after it: a new request.
    Frame(2.5);
    primary->onClick.Invoke();
    EXPECT_EQ(1, service->Count("Login"));
    // The wait counts from the frame that delivered the 429: 2.5 s falls short of 3, while 2.5 +
    // 0.6 = 3.1 s is past it.
    Frame(0.6);
    primary->onClick.Invoke();
    EXPECT_EQ(2, service->Count("Login"));
}

TEST_F(SignInFormTest, ALanguageChangeRefreshesTheStatusOnlyWhileNoActionRuns) {
    StartOnSignInScreen();
    // A foreign text is put in first, so that the prompt's return proves a refresh took place.
    banner->UpdateText(Owner::MainMenu, "something else");
    MessageProvider::OnLocaleChanged().Raise();
    EXPECT_EQ(Message(MessageKey::Auth_PleaseSignInToContinue), BannerText());
    Fill("ann@example.org", "secret1");
    primary->onClick.Invoke();
    // Here a refresh would replace the progress text with the prompt while the request is still
    // pending.
    MessageProvider::OnLocaleChanged().Raise();
    EXPECT_EQ(Message(MessageKey::Auth_SigningIn), BannerText());
}

TEST_F(SignInFormTest, TransportFailuresShowInTheUsersLanguage) {
    // The two files supply the two halves of a message: this one the frame with its {Message}
    // slot, the interface file the inner sentence that fills it.
    assets.Write("Localization/fr.json",
                 R"({"messages": [{"key": "AuthError_Generic", "value": "Erreur : {Message}"}]})");
    assets.Write("Localization/Interface/fr.json",
                 R"({"messages": [{"key": "Service_Unreachable", "value": "Le service des comptes est injoignable"},
                                  {"key": "Service_OperationTimedOut", "value": "Pas de réponse au bout de {0} ms"}]})");
    // Set after the files are written and before the navigation is built, so the form works in
    // French from its first frame.
    MessageProvider::SetLocale("fr");
    StartOnSignInScreen();
    // The timeout shows both steps: 10000 is taken from "Operation timed out after 10000ms" and
    // fills {0}, and the resulting sentence fills {Message}, giving "Erreur : Pas de réponse au
    // bout de 10000 ms".
    const std::pair<std::function<void(TaskCompletionSource<AuthState>&)>, std::string> cases[] = {
        {[](auto& s) {
             // Recognised as a transport failure by its error name, although the status is 400;
             // the English text is then replaced by the translated one.
             s.TrySetException(PlayFabAuthException(400, std::string("ServiceUnavailable"),
                                                    "The account service could not be reached", std::nullopt));
         },
         "Erreur : Le service des comptes est injoignable"},
        {[](auto& s) { s.TrySetException(std::runtime_error("Operation timed out after 10000ms")); },
         "Erreur : Pas de réponse au bout de 10000 ms"},
        {[](auto& s) {
             // The service's own text has no translation, so it is kept as it came and only the
             // frame around it is French.
             s.TrySetException(PlayFabAuthException(500, std::string("InternalError"), "disk full", std::nullopt));
         },
         "Erreur : disk full"},
    };
    for (const auto& [fail, text] : cases) {
        // Opens the throttle, so no case depends on what the one before it left.
        navigation->nextAuthAllowedTime = 0;
        Fill("ann@example.org", "secret1");
        primary->onClick.Invoke();
        fail(service->logins.back());
        Frame();
        EXPECT_EQ(text, BannerText());
    }
}

}  // namespace
}  // namespace kelvo_ui::testing
