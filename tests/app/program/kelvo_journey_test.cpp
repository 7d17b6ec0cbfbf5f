// The app's journey through the real scene, the real frame loop and our services in-process on 127.0.0.1
// (temporary folders, the minimum hash cost, addresses confirmed at once), with taps and typing through the
// toolkit: create an account, sign in, reach the menu, play and come back; start again and sign in silently;
// a build below the title data's minimum (the update screen and its link); a failing version check in both
// flows; and the log-off, after which the next start asks to sign in again.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/auth/auth_runtime.h"
#include "presentation/messages/message_formatter.h"
#include "app/program/kelvo_scene.h"
#include "presentation/settings/preference_keys.h"
#include "platform/core/process_state.h"
#include "platform/prefs/preferences.h"
#include "platform/services/web_opener.h"
#include "platform/ui/event_system.h"
#include "support/temp_folder.h"

#include "app_run_fixture.h"

namespace kelvo_app {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo_ui::MessageFormatter;
using kelvo_ui::MessageKey;
using kelvo_ui::NavigationState;
using kelvo_ui::Auth::AuthRuntime;
using Owner = kelvo_ui::ConnectionStatusManager::Owner;
using app_testing::AppRun;

std::string Message(MessageKey key) { return MessageFormatter::Format(key, std::vector<kelvo_ui::MessageToken>{}); }

bool BannerShown(const AppRun& app) { return app.scene->Banner()->IsVisible(); }
bool OnSignInScreen(const AppRun& app) {
    return app.scene->SignInCanvas()->ActiveSelf() && !app.scene->MainMenuCanvas()->ActiveSelf();
}
bool OnMainMenu(const AppRun& app) {
    return app.scene->MainMenuCanvas()->ActiveSelf() && !app.scene->SignInCanvas()->ActiveSelf() &&
           app.scene->Navigation()->currentState == NavigationState::MainMenu;
}

class KelvoJourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // English texts, so that the test reads the banner as a user of the English locale would.
        app_testing::WriteLanguage(folder, "en");
        kelvo::platform::services::WebOpener::SetLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    // The previous run is gone as a process would be: every process-wide record starts afresh.
    std::unique_ptr<AppRun> Start(const std::string& minimumBuild = "1") {
        run.reset();
        kelvo::platform::ProcessState::ResetAll();
        kelvo::platform::services::WebOpener::SetLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        app_testing::AppRunOptions options;
        options.minimumBuild = minimumBuild;
        return std::make_unique<AppRun>(folder.Path(), options);
    }

    void SignIn(AppRun& app) {
        app.Type(app.scene->EmailField(), email);
        app.Type(app.scene->PasswordField(), password);
        app.Tap(app.scene->PrimaryButton());
        ASSERT_TRUE(app.Settled());
    }

    kelvo::testing_support::TempFolder folder;
    std::unique_ptr<AppRun> run;
    std::vector<std::string> opened;
    const std::string email = "ann.lee@example.org";
    const std::string password = "correct horse 1";
};

TEST_F(KelvoJourneyTest, CreateSignInPlayRestartSilentlyGateTheVersionAndLogOff) {
    // A fresh start: the first flow asks the service, finds no device id and shows the sign-in screen.
    run = Start();
    AppRun& first = *run;
    ASSERT_TRUE(first.Settled());
    EXPECT_TRUE(OnSignInScreen(first));
    EXPECT_EQ(Message(MessageKey::Auth_PleaseSignInToContinue), first.BannerText());
    EXPECT_FALSE(first.scene->Banner()->IsProcessing());
    EXPECT_TRUE(first.scene->TitleCanvas()->ActiveSelf());

    // Create the account: the in-process service confirms the address at once, so there is no mail to wait
    // for: the account is signed in, the version gate passes and the menu shows, the banner hidden.
    first.Tap(first.scene->ModeToggleButton());
    ASSERT_TRUE(first.scene->Navigation()->isCreateAccountMode);
    first.Type(first.scene->SignUpNicknameField(), "Ann");
    first.Type(first.scene->EmailField(), email);
    first.Type(first.scene->PasswordField(), password);
    first.Tap(first.scene->PrimaryButton());
    ASSERT_TRUE(first.Settled());
    EXPECT_FALSE(first.scene->Navigation()->isCreateAccountMode);
    EXPECT_EQ("Ann", kelvo::platform::Preferences::Current().GetString(kelvo_ui::PreferenceKeys::UserNickname));
    ASSERT_TRUE(AuthRuntime::State());
    EXPECT_EQ("Ann", AuthRuntime::State()->DisplayName);
    EXPECT_TRUE(OnMainMenu(first));
    EXPECT_FALSE(BannerShown(first));
    EXPECT_EQ("Ann", first.scene->Menu()->nicknameField->GetText());

    // Quick Game starts a local match against three bots; the back button returns to the menu.
    first.Tap(first.scene->QuickGameButton());
    EXPECT_EQ(NavigationState::LocalGame, first.scene->Navigation()->currentState);
    EXPECT_TRUE(first.scene->GameCanvas()->ActiveSelf());
    EXPECT_FALSE(first.scene->MainMenuCanvas()->ActiveSelf());
    first.Frame();
    EXPECT_FALSE(first.scene->EngravingCanvas()->ActiveSelf());
    EXPECT_FALSE(first.scene->TitleCanvas()->ActiveSelf());
    first.Tap(first.scene->BackButton());
    EXPECT_TRUE(OnMainMenu(first));
    EXPECT_FALSE(first.scene->GameCanvas()->ActiveSelf());
    first.Frame();
    EXPECT_TRUE(first.scene->EngravingCanvas()->ActiveSelf());

    // Starting again signs in silently, straight to the menu.
    run = Start();
    ASSERT_TRUE(run->Settled());
    ASSERT_TRUE(AuthRuntime::State());
    EXPECT_TRUE(OnMainMenu(*run));
    EXPECT_FALSE(BannerShown(*run));

    // A build below the title data's minimum: the update screen, whose link opens the English page.
    run = Start("999999");
    ASSERT_TRUE(run->Settled());
    EXPECT_FALSE(run->scene->MainMenuCanvas()->ActiveSelf());
    EXPECT_FALSE(run->scene->SignInCanvas()->ActiveSelf());
    EXPECT_NE(std::string::npos, run->BannerText().find("<link=\"https://kelvo.example/en/index.html\">"));
    run->Frame();
    const auto& lines = run->scene->Banner()->connectionStatusText->Layout().Lines();
    std::optional<host::Vector2> linkPoint;
    for (size_t l = 0; l < lines.size() && !linkPoint; ++l) {
        for (size_t p = 0; p < lines[l].pieces.size(); ++p) {
            if (!lines[l].pieces[p].link) continue;
            ui::Text* text = run->scene->Banner()->connectionStatusText.Get();
            host::Rect r = text->PieceRect(l, p);
            linkPoint = text->Transform()->TransformPoint({r.Center().x, r.Center().y, 0}).XY();
            break;
        }
    }
    ASSERT_TRUE(linkPoint);
    ui::EventSystem::For(run->engine.MainScene()).InjectTap(*linkPoint);
    run->Frame();
    EXPECT_EQ((std::vector<std::string>{"https://kelvo.example/en/index.html"}), opened);

    // A version check that fails: after the silent sign-in the sign-in screen shows and no account is kept;
    // after an e-mail sign-in the error shows, the spinner stops and no account is kept either.
    run = Start("soon");
    ASSERT_TRUE(run->Settled());
    EXPECT_TRUE(OnSignInScreen(*run));
    EXPECT_FALSE(AuthRuntime::State());
    SignIn(*run);
    EXPECT_FALSE(AuthRuntime::State());
    EXPECT_TRUE(OnSignInScreen(*run));
    EXPECT_EQ(MessageFormatter::Format(MessageKey::AuthError_Generic, "Message",
                                       "MinimumBuildNumber 'soon' is not a valid integer"),
              run->BannerText());
    EXPECT_FALSE(run->scene->Banner()->IsProcessing());

    // The next good start still signs in silently; Log Out shows the sign-in screen at once, and the
    // start after that asks to sign in.
    run = Start();
    ASSERT_TRUE(run->Settled());
    ASSERT_TRUE(OnMainMenu(*run));
    run->Tap(run->scene->LogOutButton());
    EXPECT_FALSE(AuthRuntime::State());
    EXPECT_TRUE(OnSignInScreen(*run));
    EXPECT_EQ(Message(MessageKey::Auth_PleaseSignInToContinue), run->BannerText());
    EXPECT_FALSE(kelvo::platform::Preferences::Current().HasKey(kelvo_ui::PreferenceKeys::DeviceCustomId));
    run = Start();
    ASSERT_TRUE(run->Settled());
    EXPECT_TRUE(OnSignInScreen(*run));
    EXPECT_FALSE(AuthRuntime::State());
    run.reset();
}

}  // namespace
}  // namespace kelvo_app
