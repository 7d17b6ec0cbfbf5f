// Every label of the app's own screens fits its box in each of the three languages, at every window size
// the screens are laid out for (where small windows raise the text to a readable size): the
// sign-in screen in both modes, the main menu with More open, the legal notice, the settings panel, a local
// deal at the table, the online lobby, the room creation panel and a room's page as its master. The real
// scene runs over our services in-process on 127.0.0.1 (temporary folders, the minimum hash cost), on a
// virtual clock, each step bounded in frames and in time.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "app/program/kelvo_app.h"
#include "app/program/kelvo_scene.h"
#include "online/match_making.h"
#include "online/room_settings_controller.h"
#include "platform/core/process_state.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "support/temp_folder.h"

#include "app_run_fixture.h"

namespace kelvo_app {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;

using app_testing::AppRun;

std::string PathOf(const host::GameObject* object) {
    std::string path = object->Name();
    for (const host::GameObject* o = object->Parent(); o; o = o->Parent()) path = o->Name() + "/" + path;
    return path;
}

// Each shown text whose laid-out lines reach past its box, with the sizes; empty when all fit.
std::string Overflowing(host::Scene& scene) {
    std::ostringstream found;
    for (ui::Text* text : scene.FindObjectsByType<ui::Text>()) {
        if (!text->Enabled() || text->GetText().empty() || !text->Transform()) continue;
        const host::Rect box = text->Transform()->GetRect();
        const ui::TextLayout& layout = text->Layout();
        if (layout.Width() > box.width + 0.5f || layout.Height() > box.height + 0.5f) {
            found << PathOf(text->GetGameObject()) << " \"" << text->GetText() << "\": " << layout.Width() << " x "
                  << layout.Height() << " in " << box.width << " x " << box.height << "\n";
        }
    }
    return found.str();
}

struct Size {
    int w, h;
};
const Size kSizes[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {720, 1280}, {600, 600}};

// The overflowing texts of the screen shown now at every window size, each size named; the window is
// 1280 x 720 again afterwards.
std::string OverflowingAtEverySize(AppRun& app) {
    std::string found;
    for (const Size size : kSizes) {
        app.engine.Application().SetScreenSize(size.w, size.h);
        app.Frame();
        app.Frame();
        const std::string overflow = Overflowing(app.engine.MainScene());
        if (!overflow.empty())
            found += "at " + std::to_string(size.w) + "x" + std::to_string(size.h) + ":\n" + overflow;
    }
    app.engine.Application().SetScreenSize(1280, 720);
    app.Frame();
    return found;
}

class KelvoLabelFitTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        app_testing::WriteLanguage(folder, GetParam());
        kelvo::platform::ProcessState::ResetAll();
        app_testing::AppRunOptions options;
        options.serviceRooms = true;
        run = std::make_unique<AppRun>(folder.Path(), options);
    }
    void TearDown() override { run.reset(); }

    kelvo::testing_support::TempFolder folder;
    std::unique_ptr<AppRun> run;
};

TEST_P(KelvoLabelFitTest, EveryLabelOfEveryScreenFitsItsBox) {
    AppRun& app = *run;
    KelvoScene& scene = *app.scene;
    ASSERT_TRUE(app.Settled());
    ASSERT_EQ(GetParam(), kelvo_ui::LocalizationManager::CurrentLocale());
    ASSERT_TRUE(scene.SignInCanvas()->ActiveInHierarchy());
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the sign-in screen";

    app.Press(scene.ModeToggleButton());
    ASSERT_TRUE(scene.Navigation()->isCreateAccountMode);
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the sign-in screen, creating an account";

    scene.SignUpNicknameField()->SetText("Annabelle");
    scene.EmailField()->SetText("annabelle@example.org");
    scene.PasswordField()->SetText("secret1");
    app.Press(scene.PrimaryButton());
    ASSERT_TRUE(app.Settled());
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the sign-in screen after creating the account";
    app.Press(scene.PrimaryButton());
    ASSERT_TRUE(app.Settled());
    ASSERT_TRUE(scene.MainMenuCanvas()->ActiveInHierarchy());
    app.Press(scene.MoreButton());
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the main menu with More open";

    scene.Menu()->ShowLicenseOverlay();
    app.Frame();
    ASSERT_TRUE(scene.LicenseCanvas()->ActiveInHierarchy());
    // The terms themselves are a long page of their own; only the notice's controls are labels.
    scene.LicenseCanvas()->FindChild("Sheet")->FindChild("Terms")->SetActive(false);
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the legal notice";
    scene.LicenseCanvas()->FindChild("Sheet")->FindChild("Terms")->SetActive(true);
    scene.LicenseCanvas()->SetActive(false);

    app.Press(scene.SettingsButton());
    kelvo_ui::RoomSettingsController* panel = scene.Lobby().settingsPanel;
    ASSERT_TRUE(panel && panel->GetGameObject()->ActiveInHierarchy());
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the default settings panel";
    // The timer's value reads in the language too.
    ui::Text* timerValue = panel->GetGameObject()->FindChild("TimerValue")->GetComponentInChildren<ui::Text>();
    EXPECT_EQ(kelvo_ui::MessageFormatter::Format(kelvo_ui::MessageKey::Label_TimerFormat, "Seconds",
                                                 static_cast<int>(panel->timerDurationSlider->Value())),
              timerValue->GetText());
    app.Press(panel->closeButton.Get());

    // A local deal: the bids, then the play, with the bots on every seat.
    KelvoApp::StartLocalGame(scene, true);
    for (int i = 0; i < 20 * 30; ++i) {
        app.Frame();
        if (i % (5 * 30) == 0) {
            const std::string overflow = OverflowingAtEverySize(app);
            EXPECT_EQ("", overflow) << "the table after " << i / 30 << " s";
            if (!overflow.empty()) break;
        }
    }
    app.Press(scene.BackButton());
    ASSERT_TRUE(scene.MainMenuCanvas()->ActiveInHierarchy());

    // The lobby with its public tables and the row that creates one, then a room of our own.
    app.Press(scene.MultiplayerButton());
    const kelvo_ui::LobbyScene& lobby = scene.Lobby();
    ASSERT_TRUE(app.FramesUntil(
        [&] { return lobby.lobbyCanvas->ActiveInHierarchy() && lobby.matchMaking->IsConnectedAndReady(); }));
    app.Frame();
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the lobby";
    lobby.matchMaking->OnCreateRoomButtonClicked();
    app.Frame();
    ASSERT_TRUE(panel->GetGameObject()->ActiveInHierarchy());
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the room creation panel";
    panel->roomNameInput->SetText("");
    app.Frame();
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the room creation panel, name missing";
    panel->roomNameInput->SetText("Annabelle");
    app.Press(panel->createRoomButton.Get());
    ASSERT_TRUE(app.FramesUntil([&] { return lobby.roomCanvas->ActiveInHierarchy(); }));
    app.Frame();
    EXPECT_EQ("", OverflowingAtEverySize(app)) << "the room's page";
}

INSTANTIATE_TEST_SUITE_P(Languages, KelvoLabelFitTest, ::testing::Values("fr", "en", "da-latn"), [](const auto& info) {
    return info.param == "da-latn" ? std::string("da_latn") : info.param;
});

}  // namespace
}  // namespace kelvo_app
