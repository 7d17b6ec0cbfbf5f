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
#include "app/program/kelvo_services.h"
#include "app/shell/message_queue_banner.h"
#include "platform/core/process_state.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/file_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_system.h"
#include "support/temp_folder.h"

namespace kelvo_app {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo_ui::MessageFormatter;
using kelvo_ui::MessageKey;
using kelvo_ui::Auth::AuthRuntime;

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
    // or only by mail (as kelvo-server does).
    void Start(bool confirmAtOnce) {
        folder_.Write("preferences/preferences.json", R"({"PlayerSettings_Language": "en"})");
        store_ = std::make_shared<kelvo::platform::FilePreferenceStore>(folder_.Path() / "preferences" / "preferences.json");
        kelvo::platform::Preferences::SetCurrent(store_);
        kelvo::platform::Clock::SetCurrent(&clock_);
        kelvo::platform::TaskPool::SetCurrent(&runner_);
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        auto options = kelvo::server::embedded::EmbeddedServices::LocalOptions();
        options.DataFolder = folder_.Path() / "data";
        options.Accounts.HashCost = kelvo::server::accounts::PasswordCost::Minimum();
        options.Accounts.ConfirmAtOnce = confirmAtOnce;
        options.Clock = &clock_;
        services_ = KelvoServices::Connect(kelvo_ui::AppConfiguration(), std::move(options));
        kelvo_ui::MessageQueueBanner::Install();
        engine_.Application().SetScreenSize(1280, 720);
        KelvoSceneSettings settings;
        settings.websiteBaseAddress = "https://kelvo.example";
        settings.accountFront = {kelvo_ui::AppConfiguration().RoomsApplicationId, ""};
        scene_ = std::make_unique<KelvoScene>(engine_.MainScene(), settings);
        ASSERT_TRUE(Settled());
    }
    void TearDown() override {
        scene_->DestroyAll(engine_.MainScene());
        scene_.reset();
        services_.reset();
        kelvo::platform::TaskPool::SetCurrent(nullptr);
        kelvo::platform::Clock::SetCurrent(nullptr);
    }

    void Frame() {
        runner_.RunPending();
        runner_.Advance(kelvo::platform::TimeSpan::FromSeconds(1.0 / 30));
        engine_.Tick(1.0 / 30);
        runner_.RunPending();
        kelvo_ai::MainThreadDispatcher::WaitForPending(std::chrono::milliseconds(20));
    }
    // Frames until the condition holds, bounded in frames and in time.
    bool FramesUntil(const std::function<bool()>& condition, int maxFrames = 600) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < deadline; ++i) {
            if (condition()) return true;
            Frame();
        }
        return condition();
    }
    bool Settled() {
        Frame();
        return FramesUntil([this] { return !scene_->Navigation()->AccountRequestPending(); });
    }
    ui::EventSystem& Events() { return ui::EventSystem::For(engine_.MainScene()); }
    void Tap(const host::GameObject& object) {
        Events().InjectTap(KelvoScene::ScreenCentre(object));
        Frame();
    }
    void Type(ui::InputField* field, const std::string& text) {
        field->SetText("");
        Tap(*field->GetGameObject());
        Events().InjectText(text);
        Frame();
    }
    void PressTab() {
        Events().InjectKeyDown(ui::Key::Tab);
        Frame();
        Events().InjectKeyUp(ui::Key::Tab);
        Frame();
    }
    std::string BannerText() const { return scene_->Banner()->connectionStatusText->GetText(); }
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
        Tap(*scene_->ModeToggleButton()->GetGameObject());
        Type(scene_->SignUpNicknameField(), "Ann");
        Type(scene_->EmailField(), email_);
        Type(scene_->PasswordField(), password_);
        Tap(*scene_->PrimaryButton()->GetGameObject());
        ASSERT_TRUE(Settled());
        if (!confirmedAtOnce) {
            ASSERT_EQ(Message(MessageKey::Auth_AccountCreatedVerifyEmail), BannerText());
            return;
        }
        ASSERT_TRUE(AuthRuntime::State());
        ASSERT_TRUE(scene_->MainMenuCanvas()->ActiveInHierarchy());
        Tap(*scene_->LogOutButton()->GetGameObject());
        ASSERT_TRUE(scene_->SignInCanvas()->ActiveSelf());
        Type(scene_->EmailField(), email_);
    }
    std::filesystem::path Outbox() const { return folder_.Path() / "data" / "outbox"; }

    kelvo::testing_support::TempFolder folder_;
    kelvo::platform::VirtualClock clock_;
    kelvo::platform::VirtualTaskRunner runner_{clock_};
    std::shared_ptr<kelvo::platform::FilePreferenceStore> store_;
    std::unique_ptr<KelvoServices> services_;
    host::EngineHost engine_;
    ui::UiSystem uiSystem_{engine_};
    std::unique_ptr<KelvoScene> scene_;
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
    Tap(*scene_->PrimaryButton()->GetGameObject());
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(AuthRuntime::State());
    EXPECT_EQ(Message(MessageKey::AuthError_InvalidCredentials), BannerText());
    EXPECT_EQ(std::optional<std::string>("reset_password"), scene_->SignInPanel()->activeActionLinkId);

    ASSERT_TRUE(Mails(Outbox(), "Reset your Kelvo password").empty());
    // The account's creation mailed the address already, and the service spaces mails to one address.
    clock_.Advance(kelvo::platform::TimeSpan::FromSeconds(61));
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
    Tap(*scene_->PrimaryButton()->GetGameObject());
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

    clock_.Advance(kelvo::platform::TimeSpan::FromSeconds(61));
    TapTheLink();
    ASSERT_TRUE(FramesUntil([this] { return Mails(Outbox(), "Reset your Kelvo password").size() == 1; }));
    ASSERT_TRUE(FramesUntil([this] { return BannerText().find("Password reset email sent") != std::string::npos; }));
    EXPECT_FALSE(panel.activeActionLinkId);
}

TEST_F(KelvoSignInPanelTest, AnUnconfirmedAddressOffersTheVerificationMailAgainAMinuteAfterTheFirst) {
    Start(false);
    CreateAccount(false);
    ASSERT_EQ(1u, Mails(Outbox(), "Confirm your Kelvo email address").size());

    Tap(*scene_->PrimaryButton()->GetGameObject());
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(AuthRuntime::State());
    EXPECT_EQ(Message(MessageKey::Email_PleaseVerify), BannerText());
    EXPECT_EQ(std::optional<std::string>("resend_verification"), scene_->SignInPanel()->activeActionLinkId);

    clock_.Advance(kelvo::platform::TimeSpan::FromSeconds(61));  // the service spaces mails to one address
    TapTheLink();
    ASSERT_TRUE(FramesUntil([this] { return Mails(Outbox(), "Confirm your Kelvo email address").size() == 2; }));
    ASSERT_TRUE(FramesUntil([this] { return BannerText() == Message(MessageKey::Email_VerificationResent); }))
        << BannerText();
}

}  // namespace
}  // namespace kelvo_app
