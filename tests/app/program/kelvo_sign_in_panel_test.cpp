// The sign-in screen's panel in the real scene, over our services in-process on 127.0.0.1 (temporary
// folders, the minimum hash cost, a virtual clock): Tab through the form, a wrong password offering the
// password reset whose mail lands in the outbox, a refused reset offering "Try again", an unconfirmed
// address offering the verification mail again a minute after the first, and the animated logo of the
// title items.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/auth/auth_runtime.h"
#include "app/logo/logo_animation_controller.h"
#include "presentation/messages/message_formatter.h"
#include "app/program/kelvo_scene.h"
#include "platform/ui/event_system.h"
#include "support/temp_folder.h"

#include "app_run_fixture.h"

namespace kelvo_app {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo_ui::MessageFormatter;
using kelvo_ui::MessageKey;
using kelvo_ui::Auth::AuthRuntime;
using app_testing::AppRun;

std::string Message(MessageKey key) { return MessageFormatter::Format(key, std::vector<kelvo_ui::MessageToken>{}); }

// The mails in the outbox whose subject is the given one, as their texts.
std::vector<std::string> Mails(const std::filesystem::path& outbox, const std::string& subject) {
    std::vector<std::string> found;
    if (!std::filesystem::exists(outbox)) return found;
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("Subject: " + subject) != std::string::npos) found.push_back(text);
    }
    return found;
}

class KelvoSignInPanelTest : public ::testing::Test {
protected:
    // One start of the app over services that confirm addresses at once (the app's own in-process form)
    // or only by mail (as kelvo-server does), which read the run's clock so that the mail spacing steps with
    // it; every frame waits briefly for the mails' answers.
    void Start(bool confirmAtOnce) {
        app_testing::WriteLanguage(folder_, "en");
        app_testing::AppRunOptions options;
        options.confirmAtOnce = confirmAtOnce;
        options.servicesOnVirtualClock = true;
        options.waitEveryFrame = std::chrono::milliseconds(20);
        options.maxFrames = 600;
        run_ = std::make_unique<AppRun>(folder_.Path(), options);
        scene_ = run_->scene.get();
        ASSERT_TRUE(Settled());
    }
    void TearDown() override { run_.reset(); }

    void Frame() { run_->Frame(); }
    bool FramesUntil(const std::function<bool()>& condition) { return run_->FramesUntil(condition); }
    bool Settled() { return run_->Settled(); }
    ui::EventSystem& Events() { return run_->Events(); }
    void Tap(ui::Button* button) { run_->Tap(button); }
    // The field emptied first, then tapped and typed into.
    void Type(ui::InputField* field, const std::string& text) {
        field->SetText("");
        run_->Type(field, text);
    }
    void PressTab() {
        Events().InjectKeyDown(ui::Key::Tab);
        Frame();
        Events().InjectKeyUp(ui::Key::Tab);
        Frame();
    }
    std::string BannerText() const { return run_->BannerText(); }
    std::string Selected() {
        host::GameObject* o = Events().CurrentSelectedGameObject();
        return o ? o->Name() : "none";
    }
    // A tap on the words of the panel's link, as the user sees it.
    void TapTheLink() {
        ui::Text* link = scene_->SignInPanel()->actionLinkText.Get();
        ASSERT_TRUE(link && link->GetGameObject()->ActiveInHierarchy());
        host::Rect r = link->PieceRect(0, 0);
        Events().InjectTap(link->Transform()->TransformPoint({r.Center().x, r.Center().y, 0}).XY());
        Frame();
    }
    // Creates the account and comes back to the sign-in screen: an address confirmed at once signs the
    // account in, which Log Out undoes.
    void CreateAccount(bool confirmedAtOnce) {
        Tap(scene_->ModeToggleButton());
        Type(scene_->SignUpNicknameField(), "Ann");
        Type(scene_->EmailField(), email_);
        Type(scene_->PasswordField(), password_);
        Tap(scene_->PrimaryButton());
        ASSERT_TRUE(Settled());
        if (!confirmedAtOnce) {
            ASSERT_EQ(Message(MessageKey::Auth_AccountCreatedVerifyEmail), BannerText());
            return;
        }
        ASSERT_TRUE(AuthRuntime::State());
        ASSERT_TRUE(scene_->MainMenuCanvas()->ActiveInHierarchy());
        Tap(scene_->LogOutButton());
        ASSERT_TRUE(scene_->SignInCanvas()->ActiveSelf());
        Type(scene_->EmailField(), email_);
    }
    std::filesystem::path Outbox() const { return AppRun::DataFolder(folder_.Path()) / "outbox"; }

    kelvo::testing_support::TempFolder folder_;
    std::unique_ptr<AppRun> run_;
    KelvoScene* scene_ = nullptr;
    const std::string email_ = "ann.lee@example.org";
    const std::string password_ = "correct horse 1";
};

TEST_F(KelvoSignInPanelTest, TabMovesThroughTheFormAndAWrongPasswordOffersTheResetWhoseMailIsSent) {
    Start(true);
    ASSERT_TRUE(scene_->SignInCanvas()->ActiveSelf());
    // The title items carry the animated logo.
    ASSERT_TRUE(scene_->TitleCanvas()->ActiveSelf());
    EXPECT_TRUE(scene_->Logo()->IsAnimating());
    EXPECT_TRUE(scene_->Logo()->flipContainer->ActiveSelf());

    // Tab: e-mail, password, then (the nickname shows only when creating) the primary button, around.
    Events().SetSelectedGameObject(nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        PressTab();
        order.push_back(Selected());
    }
    EXPECT_EQ((std::vector<std::string>{"Email", "Password", "Primary", "Email"}), order);
    EXPECT_TRUE(scene_->EmailField()->IsFocused());

    CreateAccount(true);
    Type(scene_->PasswordField(), "wrong horse 2");
    Tap(scene_->PrimaryButton());
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(AuthRuntime::State());
    EXPECT_EQ(Message(MessageKey::AuthError_InvalidCredentials), BannerText());
    EXPECT_EQ(std::optional<std::string>("reset_password"), scene_->SignInPanel()->activeActionLinkId);

    ASSERT_TRUE(Mails(Outbox(), "Reset your Kelvo password").empty());
    // The account's creation mailed the address already, and the service spaces mails to one address.
    run_->clock.Advance(kelvo::platform::TimeSpan::FromSeconds(61));
    TapTheLink();
    ASSERT_TRUE(FramesUntil([this] { return !Mails(Outbox(), "Reset your Kelvo password").empty(); })) << BannerText();
    const auto mails = Mails(Outbox(), "Reset your Kelvo password");
    ASSERT_EQ(1u, mails.size());
    EXPECT_NE(std::string::npos, mails[0].find("To: " + email_));
    ASSERT_TRUE(FramesUntil([this] { return BannerText().find("Password reset email sent") != std::string::npos; }));
    EXPECT_EQ(MessageFormatter::Format(MessageKey::Email_PasswordResetSent, "Email", email_), BannerText());
}

// The service spaces mails to one address, and the account's creation has just mailed it: the reset it
// refuses says so and offers "Try again", whose tap a minute later sends the mail.
TEST_F(KelvoSignInPanelTest, ARefusedResetOffersTryAgainWhoseTapSendsTheMailOnceTheServiceTakesIt) {
    Start(true);
    CreateAccount(true);
    Type(scene_->PasswordField(), "wrong horse 2");
    Tap(scene_->PrimaryButton());
    ASSERT_TRUE(Settled());
    ASSERT_EQ(std::optional<std::string>("reset_password"), scene_->SignInPanel()->activeActionLinkId);

    TapTheLink();
    ASSERT_TRUE(FramesUntil([this] { return BannerText() == Message(MessageKey::Email_PasswordResetFailed); }))
        << BannerText();
    EXPECT_TRUE(Mails(Outbox(), "Reset your Kelvo password").empty());
    kelvo_ui::UI::Auth::SignInController& panel = *scene_->SignInPanel();
    EXPECT_EQ(std::optional<MessageKey>(MessageKey::Button_TryAgain), panel.activeActionKey);
    EXPECT_EQ(std::optional<std::string>("reset_password"), panel.activeActionLinkId);
    EXPECT_NE(std::string::npos, panel.actionLinkText->GetText().find(Message(MessageKey::Button_TryAgain)));

    run_->clock.Advance(kelvo::platform::TimeSpan::FromSeconds(61));
    TapTheLink();
    ASSERT_TRUE(FramesUntil([this] { return Mails(Outbox(), "Reset your Kelvo password").size() == 1; }));
    ASSERT_TRUE(FramesUntil([this] { return BannerText().find("Password reset email sent") != std::string::npos; }));
    EXPECT_FALSE(panel.activeActionLinkId);
}

TEST_F(KelvoSignInPanelTest, AnUnconfirmedAddressOffersTheVerificationMailAgainAMinuteAfterTheFirst) {
    Start(false);
    CreateAccount(false);
    ASSERT_EQ(1u, Mails(Outbox(), "Confirm your Kelvo email address").size());

    Tap(scene_->PrimaryButton());
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(AuthRuntime::State());
    EXPECT_EQ(Message(MessageKey::Email_PleaseVerify), BannerText());
    EXPECT_EQ(std::optional<std::string>("resend_verification"), scene_->SignInPanel()->activeActionLinkId);

    run_->clock.Advance(kelvo::platform::TimeSpan::FromSeconds(61));  // the service spaces mails to one address
    TapTheLink();
    ASSERT_TRUE(FramesUntil([this] { return Mails(Outbox(), "Confirm your Kelvo email address").size() == 2; }));
    ASSERT_TRUE(FramesUntil([this] { return BannerText() == Message(MessageKey::Email_VerificationResent); }))
        << BannerText();
}

}  // namespace
}  // namespace kelvo_app
