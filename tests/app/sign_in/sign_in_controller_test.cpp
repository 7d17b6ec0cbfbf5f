/*
 * Drives a sign-in panel through button clicks, link taps and direct calls against a scripted
 * account service, then checks what the player would see, what was requested and what was stored.
 * The fixture builds a scene with a canvas and a status banner, and MakePanel adds the panel with
 * its fields, buttons and link text. A test either queues the service's answer before the action
 * or completes the pending request by hand afterwards. In both cases the host is ticked through
 * Frames before the outcome is read. The auth service, the preferences and the URL launcher are
 * static settings, so SetUp installs the fixture's own before a panel exists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/auth/auth_runtime.h"
#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_provider.h"
#include "presentation/messages/connection_status_manager.h"
#include "app/sign_in/sign_in_controller.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/host/rect_transform.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/resources/resources.h"
#include "platform/services/web_opener.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "scripted_auth_service.h"
#include "telemetry/app_session_manager.h"

namespace kelvo_ui::testing {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo::platform::LogCapture;
using kelvo_ui::Auth::AuthRuntime;
using kelvo_ui::Auth::PlayFabAuthException;
using kelvo_ui::UI::Auth::SignInController;
using kelvo_game_logic::Infrastructure::Logging::AppSessionManager;
using Owner = ConnectionStatusManager::Owner;

class SignInPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo::platform::Resources::SetRoot(KELVO_TEST_ASSETS_DIR);
        kelvo::platform::Preferences::SetCurrent(preferences_);
        AuthRuntime::SetService(service_);
        // Addresses are recorded here instead of reaching a browser, so a test can compare exactly
        // what the panel tried to open.
        kelvo::platform::services::WebOpener::SetLauncher([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        // Taps are given as screen points, so the layout needs a known screen size.
        host_.Application().SetScreenSize(1000, 800);
        canvas_ = scene_.CreateObject("Canvas");
        canvas_->AddComponent<ui::Canvas>();
        MakeBanner();
    }

    // The manager sits on an object of its own, not on the banner canvas, so it stays active while
    // that canvas is switched off. The text is a child of the canvas and is hidden and shown with
    // it.
    void MakeBanner() {
        host::GameObject* bannerCanvas = scene_.CreateObject("ConnectionStatusCanvas");
        bannerCanvas->AddComponent<ui::Canvas>();
        auto* text = scene_.CreateObject("StatusText", bannerCanvas)->AddComponent<ui::Text>();
        bannerCanvas->SetActive(false);
        banner_ = scene_.CreateObject("ConnectionStatusManager")->AddComponent<ConnectionStatusManager>();
        banner_->connectionStatusCanvas = bannerCanvas;
        banner_->connectionStatusText = text;
    }

    // Fields are children of the canvas, not of the panel, so hiding the panel leaves their own
    // objects active.
    ui::InputField* Field(const std::string& name) {
        host::GameObject* o = scene_.CreateObject(name, canvas_);
        o->Transform().SetSizeDelta({400, 40});
        return o->AddComponent<ui::InputField>();
    }

    // The panel with the form's three fields, its buttons and the link text, woken.
    SignInController* MakePanel(bool withNickname = true) {
        panelObject_ = scene_.CreateObject("SignInPanel", canvas_);
        // The object is inactive while the component is added and its references are filled in. It
        // wakes at SetActive(true) below, when the fields, buttons and link text are already in
        // place; waking it earlier would let it see null references.
        panelObject_->SetActive(false);
        auto* panel = panelObject_->AddComponent<SignInController>();
        panel->emailField = email_ = Field("EmailField");
        panel->passwordField = password_ = Field("PasswordField");
        // Without a nickname the panel's field is left unset, but nickname_ is not cleared: it
        // keeps the pointer from an earlier MakePanel call in the same test.
        if (withNickname) panel->nicknameField = nickname_ = Field("NicknameField");
        panel->signUpEmailButton = signUp_ = scene_.CreateObject("SignUp", canvas_)->AddComponent<ui::Button>();
        panel->signInEmailButton = signIn_ = scene_.CreateObject("SignIn", canvas_)->AddComponent<ui::Button>();
        panel->continueButton = continue_ = scene_.CreateObject("Continue", canvas_)->AddComponent<ui::Button>();
        host::GameObject* link = scene_.CreateObject("ActionLink", canvas_);
        link->Transform().SetSizeDelta({600, 60});
        link_ = link->AddComponent<ui::Text>();
        // Left alignment leaves the unused part of the 600 unit width to the right of the words,
        // which is where BesideTheLink taps.
        link_->SetAlignment(ui::HorizontalAlignment::Left, ui::VerticalAlignment::Middle);
        panel->actionLinkText = link_;
        panelObject_->SetActive(true);
        host_.Tick(1.0 / 30);
        return panel;
    }

    // Steps the host by simulated thirtieths of a second, with no real waiting. Two ticks is what
    // the tests allow for an answer to reach the banner and the link.
    void Frames(int count = 2) {
        for (int i = 0; i < count; ++i) host_.Tick(1.0 / 30);
    }
    std::string Status() const { return banner_->connectionStatusText->GetText(); }
    // Reads the link object's own flag, so the result tells what was done to the link itself,
    // whatever the state of its parents.
    bool LinkShown() const { return link_->GetGameObject()->ActiveSelf(); }

    // The screen point of the middle of the link text's first piece, or of a point right of all its text.
    host::Vector2 OnTheLink() const {
        // The piece's rectangle is in the text's local space, so its centre goes through the
        // transform to become a point a pointer event can carry.
        host::Rect r = link_->PieceRect(0, 0);
        return link_->Transform()->TransformPoint({r.Center().x, r.Center().y, 0}).XY();
    }
    host::Vector2 BesideTheLink() const {
        // Keeps the height of the words but moves 40 units past their right edge, so only the
        // horizontal position can make the tap miss.
        host::Rect r = link_->PieceRect(0, 0);
        return link_->Transform()->TransformPoint({r.XMax() + 40, r.Center().y, 0}).XY();
    }
    // Hands the click straight to the panel's helper, with no hit test by the UI system before it.
    // Whether the point lies on the link is therefore decided behind OnPointerClick, which is what
    // the tests with the two points above rely on.
    void TapLink(SignInController& panel, host::Vector2 at) {
        ui::PointerEventData data;
        data.position = at;
        panel.clickableHelper->OnPointerClick(data);
        Frames();
    }

    std::shared_ptr<ScriptedAuthService> service_ = std::make_shared<ScriptedAuthService>();
    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> preferences_ = std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    std::vector<std::string> opened_;
    // Members are built in this order and destroyed in reverse: the scene reference and the UI
    // system both need the host to exist first, and the UI system goes before it. The service, the
    // preferences and the opened list are declared earlier, so they outlive the host and its
    // objects.
    host::EngineHost host_;
    host::Scene& scene_ = host_.MainScene();
    ui::UiSystem ui_{host_};
    // These pointers own nothing; the objects belong to the scene. Destroying an object does not
    // clear its pointer here, so a test must not read it afterwards.
    host::GameObject* canvas_ = nullptr;
    ConnectionStatusManager* banner_ = nullptr;
    host::GameObject* panelObject_ = nullptr;
    ui::InputField* email_ = nullptr;
    ui::InputField* password_ = nullptr;
    ui::InputField* nickname_ = nullptr;
    ui::Button* signUp_ = nullptr;
    ui::Button* signIn_ = nullptr;
    ui::Button* continue_ = nullptr;
    ui::Text* link_ = nullptr;
    LogCapture log_;
};

// Calls the link handler directly with an id, one table row at a time, so ids that no shown link
// carries can be tried as well.
TEST_F(SignInPanelTest, TheLinkActionsCheckTheAddressSendTheMailAndOfferToTryAgain) {
    auto* panel = MakePanel();
    EXPECT_FALSE(LinkShown()) << "hidden from the wake on";
    struct Case {
        const char* email;
        const char* linkId;
        std::optional<bool> answer;  // none: no request expected
        const char* request;         // the operation and address expected
        const char* status;          // "" : the banner keeps what it had
        // The link id expected to be active afterwards; none means that the link must be hidden.
        std::optional<std::string> link;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"", "reset_password", {}, "", "Please enter your email address first.", {}, {}},
        {"ana.kelvo.example", "resend_verification", {}, "", "Please enter your email address first.", {}, {}},
        {"  ana@kelvo.example \t", "reset_password", true, "SendPasswordResetEmailAsync ana@kelvo.example",
         "Password reset email sent to ana@kelvo.example. Check your inbox.", {}, {}},
        {"ana@kelvo.example", "reset_password", false, "SendPasswordResetEmailAsync ana@kelvo.example",
         "Failed to send password reset email. Please try again.", "reset_password", {}},
        // Tags in a typed address show as typed: no link, no style.
        {"<link=open_url:x><b>a</b></link>@k.example", "reset_password", true,
         "SendPasswordResetEmailAsync <link=open_url:x><b>a</b></link>@k.example",
         "Password reset email sent to <link=open_url:x><b>a</b></link>@k.example. Check your inbox.", {}, {}},
        {" bo@kelvo.example", "resend_verification", true, "ResendEmailVerificationAsync bo@kelvo.example",
         "Verification email resent. Check your inbox.", {}, {}},
        {"bo@kelvo.example", "resend_verification", false, "ResendEmailVerificationAsync bo@kelvo.example",
         "Failed to resend verification email. Please try again.", "resend_verification", {}},
        {"bo@kelvo.example", "delete_account", {}, "", "", {}, {}},
        {"bo@kelvo.example", "open_url:", {}, "", "", {}, {}},
        {"bo@kelvo.example", "open_url:https://kelvo.example/help", {}, "", "", {}, {"https://kelvo.example/help"}},
        {"bo@kelvo.example", "open_url:file:///etc/passwd", {}, "", "", {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.linkId) + " with '" + k.email + "'");
        service_->calls.clear();
        opened_.clear();
        panel->HideActionLink();
        // A known text is put in the banner first, so a row with an empty status can tell an
        // untouched banner from one that was cleared or rewritten.
        banner_->Show(Owner::MainMenu, "before");
        email_->SetText(k.email);
        // An answer is queued only where a request is expected. One queued for a row that sends
        // nothing would remain and be taken by a later row.
        if (k.answer) service_->mailAnswers.push_back(*k.answer);

        auto task = panel->OnActionLinkClicked(k.linkId);
        Frames();
        EXPECT_TRUE(task.IsCompleted());
        std::string request;
        // With no call the string stays empty, which is what rows without a request expect. The
        // address is an optional argument, hence the fallback.
        if (!service_->calls.empty()) request = service_->calls[0].operation + " " + service_->calls[0].arguments[0].value_or("");
        EXPECT_EQ(k.request, request);
        EXPECT_LE(service_->calls.size(), 1u);
        EXPECT_EQ(*k.status ? k.status : "before", ui::RichText::StripTags(Status())) << "as shown";
        EXPECT_EQ(k.link, panel->activeActionLinkId);
        EXPECT_EQ(k.link.has_value(), LinkShown());
        if (k.link) {
            EXPECT_EQ(MessageKey::Button_TryAgain, panel->activeActionKey);
        }
        EXPECT_EQ(k.opened, opened_);
        EXPECT_TRUE(log_.Contains(std::string("[SignIn] Action link clicked: ") + k.linkId));
    }
    EXPECT_TRUE(log_.Contains("[SignIn] Opening URL: https://kelvo.example/help"));
}

// No mail answer is queued, so each request stays in pendingMails until the test completes it.
// That gives a chance to check the banner and the link while the request is still running.
TEST_F(SignInPanelTest, AFailedResetOffersTryAgainWhoseTapInTheSameFrameSendsItAgain) {
    auto* panel = MakePanel();
    email_->SetText("ana@kelvo.example");
    panel->ShowErrorWithAction("Invalid email or password.", MessageKey::Button_ResetPassword, "reset_password");
    EXPECT_EQ("Invalid email or password.", Status());
    // The whole markup is compared because the id inside the link tag is what a tap reports; the
    // colour is the one used when the caller names none.
    EXPECT_EQ("<link=\"reset_password\"><u><color=#4A9EFF>Reset password</color></u></link>", link_->GetText());

    // A tap beside the link's words raises nothing.
    TapLink(*panel, BesideTheLink());
    EXPECT_TRUE(service_->calls.empty());
    EXPECT_FALSE(log_.Contains("[SignIn] Action link clicked"));

    TapLink(*panel, OnTheLink());
    ASSERT_EQ(1u, service_->calls.size());
    EXPECT_EQ("Sending password reset email...", Status());
    EXPECT_FALSE(LinkShown()) << "hidden while the request runs";
    // A false result stands for a mail that was not sent. The panel reacts only once the host has
    // ticked.
    service_->pendingMails.back().TrySetResult(false);
    Frames();
    EXPECT_EQ("Failed to send password reset email. Please try again.", Status());
    ASSERT_TRUE(LinkShown());
    EXPECT_EQ("<link=\"reset_password\"><u><color=#4A9EFF>Try again</color></u></link>", link_->GetText());

    TapLink(*panel, OnTheLink());  // the link was laid out when it was set
    ASSERT_EQ(2u, service_->calls.size());
    // The calls are not cleared between the taps, so index 1 is the request made by the "Try
    // again" link. It carries the same id as the first link, under a different label.
    EXPECT_EQ("SendPasswordResetEmailAsync", service_->calls[1].operation);
    service_->pendingMails.back().TrySetResult(true);
    Frames();
    EXPECT_EQ("Password reset email sent to ana@kelvo.example. Check your inbox.", Status());
    EXPECT_FALSE(LinkShown());
    EXPECT_EQ(std::nullopt, panel->activeActionKey);
}

TEST_F(SignInPanelTest, ALanguageChangeRedoesAShownLinkAndLeavesAHiddenOneHidden) {
    auto* panel = MakePanel();
    panel->ShowActionLink(MessageKey::Button_ResendVerification, "resend_verification", std::string("#C0392B"));
    EXPECT_EQ("<link=\"resend_verification\"><u><color=#C0392B>Resend verification email</color></u></link>", link_->GetText());
    banner_->Show(Owner::MainMenu, "before the change");

    // The link is rebuilt from the remembered key and id. The colour passed above is not kept:
    // #C0392B gives way to #4A9EFF.
    LocalizationManager::SetLanguage("da-latn");
    EXPECT_EQ("<link=\"resend_verification\"><u><color=#4A9EFF>" + MessageProvider::GetTemplate(MessageKey::Button_ResendVerification) +
                  "</color></u></link>",
              link_->GetText());
    // The expected text above comes from the same provider, so an English fallback would match on
    // both sides. This check rules that out.
    EXPECT_EQ(std::string::npos, link_->GetText().find("Resend")) << "the new language's text";
    EXPECT_FALSE(link_->IsRightToLeftText());
    EXPECT_TRUE(LinkShown());
    EXPECT_EQ("before the change", Status()) << "the status is not redone";

    panel->HideActionLink();
    // A second change, now with the link hidden, would bring it back if the rebuild did not depend
    // on an active link.
    LocalizationManager::SetLanguage("fr");
    EXPECT_FALSE(LinkShown());
    EXPECT_EQ(std::nullopt, panel->activeActionLinkId);

    // Without a link text the key and id are still remembered.
    panel->actionLinkText = nullptr;
    panel->ShowActionLink(MessageKey::Button_TryAgain, "reset_password");
    EXPECT_EQ(MessageKey::Button_TryAgain, panel->activeActionKey);
    EXPECT_EQ(std::optional<std::string>("reset_password"), panel->activeActionLinkId);
}

TEST_F(SignInPanelTest, StatusesUpdateTheBannerItOwnsAndTakeItOtherwise) {
    auto* panel = MakePanel();
    panel->ShowStatus("one", false);
    EXPECT_TRUE(banner_->IsVisible());
    EXPECT_EQ(Owner::MainMenu, banner_->GetCurrentOwner());
    EXPECT_EQ("one", Status());
    panel->ShowStatus("two", false);
    EXPECT_EQ("two", Status());

    // Another owner now holds the banner, so the next status has to take it over instead of just
    // updating its text.
    banner_->Show(Owner::MatchMaking, "lobby");
    panel->ShowStatus("three", false);
    EXPECT_EQ(Owner::MainMenu, banner_->GetCurrentOwner());
    EXPECT_EQ("three", Status());

    // A link stays unless the status hides it.
    panel->ShowActionLink(MessageKey::Button_TryAgain, "reset_password");
    panel->ShowStatus("four", false);
    EXPECT_TRUE(LinkShown());
    panel->ShowStatus("five", true);
    EXPECT_FALSE(LinkShown());

    // Without any banner nothing shows, and nothing fails.
    scene_.Destroy(banner_->GetGameObject());
    Frames(1);
    // Drops the static instance too, so the panel finds no banner at all. Status() can't be used
    // from here on, because banner_ points to a destroyed object; the last call is checked only by
    // returning normally.
    ConnectionStatusManager::ResetInstance();
    panel->ShowStatus("nowhere", false);
}

// Runs three sign-ins on one panel: unverified, refused and verified. Each starts from what the
// previous one left, so the second also shows that the resend link goes away.
TEST_F(SignInPanelTest, ASignInStoresOnlyAVerifiedAccountAndAnUnverifiedOneEndsOnTheResendLink) {
    auto* panel = MakePanel();
    email_->SetText("ana@kelvo.example");
    password_->SetText("secret-1");
    nickname_->SetText("Ana");

    // The final false marks the address as unverified. The service did return an account, yet
    // nothing may be stored and no session may start.
    service_->accountAnswers.push_back(kelvo_ui::Auth::AuthState{"P1", "Ana K", std::string("ana@kelvo.example"), {}, false});
    signIn_->onClick.Invoke();
    Frames();
    ASSERT_EQ(1u, service_->calls.size());
    EXPECT_EQ((std::vector<std::optional<std::string>>{"ana@kelvo.example", "secret-1", "Ana"}), service_->calls[0].arguments);
    EXPECT_FALSE(AuthRuntime::State().has_value());
    EXPECT_EQ("Please verify your email before signing in.", Status());
    EXPECT_TRUE(LinkShown());
    EXPECT_EQ(std::optional<std::string>("resend_verification"), panel->activeActionLinkId);
    EXPECT_TRUE(panelObject_->ActiveSelf());
    EXPECT_FALSE(AppSessionManager::IsInitialized());

    // A queued exception makes the request fail; its message is expected in the banner behind
    // "Error: ".
    service_->accountAnswers.push_back(PlayFabAuthException(400, "InvalidEmailOrPassword", "Invalid email or password.", {}));
    signIn_->onClick.Invoke();
    Frames();
    EXPECT_EQ("Error: Invalid email or password.", Status());
    EXPECT_FALSE(LinkShown());
    EXPECT_TRUE(panelObject_->ActiveSelf());

    service_->accountAnswers.push_back(kelvo_ui::Auth::AuthState{"P1", "Ana K", std::string("ana@kelvo.example"), {}, true});
    signIn_->onClick.Invoke();
    Frames();
    ASSERT_TRUE(AuthRuntime::State().has_value());
    EXPECT_EQ("P1", AuthRuntime::State()->PlayFabId);
    // The stored nickname is the one the service returned, "Ana K", and not the "Ana" typed in the
    // field.
    EXPECT_EQ(std::optional<std::string>("Ana K"), preferences_->FindString("UserNickname"));
    EXPECT_TRUE(AppSessionManager::IsInitialized()) << "the session logging starts with the account";
    // The session's user name has the space replaced: "Ana K" becomes "Ana_K".
    EXPECT_EQ("Ana_K", AppSessionManager::CurrentUsername());
    EXPECT_FALSE(panelObject_->ActiveSelf()) << "continue hides the panel once an account is stored";
}

TEST_F(SignInPanelTest, ASignUpSendsTheFieldsAsTypedAndStoresNothing) {
    struct Case {
        bool withNickname;
        const char* expectedName;
    };
    // A nickname of two spaces is sent unchanged, neither trimmed nor replaced. The name "Player"
    // is expected only when the panel has no nickname field.
    for (const Case& k : {Case{true, "  "}, Case{false, "Player"}}) {
        SCOPED_TRACE(k.expectedName);
        service_->calls.clear();
        auto* panel = MakePanel(k.withNickname);
        email_->SetText(" not-an-address ");
        // The flag is needed beside the pointer: in the second pass nickname_ still points to the
        // first pass's field.
        if (nickname_ && k.withNickname) nickname_->SetText("  ");
        // The account is returned as verified, so the empty state checked below results from this
        // being a sign-up and not from a missing verification.
        service_->accountAnswers.push_back(kelvo_ui::Auth::AuthState{"P2", "", {}, {}, true});
        auto task = panel->OnSignUpEmail();
        Frames();
        ASSERT_EQ(1u, service_->calls.size());
        EXPECT_EQ("RegisterWithEmailAsync", service_->calls[0].operation);
        EXPECT_EQ((std::vector<std::optional<std::string>>{" not-an-address ", "", k.expectedName}), service_->calls[0].arguments);
        EXPECT_FALSE(AuthRuntime::State().has_value());
        EXPECT_EQ("Please sign in first.", Status());
        EXPECT_TRUE(panelObject_->ActiveSelf());
        EXPECT_FALSE(preferences_->HasKey("UserNickname"));
        // Removes this pass's panel, so that only one is alive when the next pass makes its own.
        scene_.Destroy(panelObject_);
        Frames(1);
    }
}

// No answers are queued, so both requests stay open and can be completed in either order.
TEST_F(SignInPanelTest, ASecondTapWhileSigningUpStartsASecondRequestAndTheLastAnswerShows) {
    MakePanel();
    signUp_->onClick.Invoke();
    signUp_->onClick.Invoke();
    ASSERT_EQ(2u, service_->pendingAccounts.size());
    EXPECT_EQ("Signing in...", Status());
    // The second request is answered first and the first one last. The banner ends on the first
    // request's error, because the order of arrival decides and not the order of the taps.
    service_->pendingAccounts[1].TrySetException(PlayFabAuthException(409, "EmailAddressNotAvailable", "Email address already exists.", {}));
    Frames();
    service_->pendingAccounts[0].TrySetException(PlayFabAuthException(400, "InvalidParams", "Invalid input parameters.", {}));
    Frames();
    EXPECT_EQ("Error: Invalid input parameters.", Status());
}

}  // namespace
}  // namespace kelvo_ui::testing
