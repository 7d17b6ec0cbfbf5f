// Every screen of the app's real scene laid out for windows of several sizes, landscape and portrait down
// to the 600 x 600 minimum: the sign-in screen, the main menu, the settings panel, the lobby, a room's page
// and the table mid-deal. For each window: every control shown lies inside the window and clear of the
// other controls, of the status banner's strip and of the back button, the hand's cards too, and no text
// draws below 12 px. One scene runs the whole way on our in-process services (temporary folders, the
// minimum hash cost, addresses confirmed at once); the window is resized under it between checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/auth/auth_runtime.h"
#include "app/program/kelvo_scene.h"
#include "presentation/ui/screen_fit.h"
#include "online/match_making.h"
#include "online/room_settings_controller.h"
#include "platform/core/process_state.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "support/temp_folder.h"

#include "app_run_fixture.h"

namespace kelvo_app {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using app_testing::AppRun;

// A rectangle in window pixels with x0 <= x1 and y0 <= y1, which Overlaps relies on and ScreenBox
// guarantees.
struct Box {
    float x0, y0, x1, y1;
    // True only when the boxes intrude on each other by more than `slack` on both axes, so
    // touching edges and rounding do not count. Spans 0-100 and 99-200 are clear, since 99 + 1 <
    // 100 is false; 0-100 and 98-200 overlap if the other axis does too.
    bool Overlaps(const Box& o, float slack = 1) const {
        return x0 + slack < o.x1 && o.x0 + slack < x1 && y0 + slack < o.y1 && o.y0 + slack < y1;
    }
    // Coordinates are cut to whole pixels for the failure message, so 99.6 prints as 99 and a miss
    // by a fraction may not show in the numbers.
    std::string Text() const {
        return "(" + std::to_string(static_cast<int>(x0)) + "," + std::to_string(static_cast<int>(y0)) + ")-(" +
               std::to_string(static_cast<int>(x1)) + "," + std::to_string(static_cast<int>(y1)) + ")";
    }
};

// Takes the least and greatest of the corners, so the box comes out ordered whichever corner is
// listed first and however the object is turned. The callers compare the result with 0..width and
// 0..height directly, so world units must equal window pixels here.
Box ScreenBox(const host::GameObject& o) {
    const auto c = o.Transform().GetWorldCorners();
    // Seeded from a real corner: starting at zeros would stretch every box to the window's origin.
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const auto& p : c) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Any alpha above zero counts as drawn, however faint. The component's own Enabled flag is not
// looked at, so callers test it separately.
bool Drawn(const host::GameObject& o) {
    return o.ActiveInHierarchy() && !o.IsPendingDestroy() && ui::CanvasGroup::AlphaOf(o) > 0;
}

// An object counts as under itself, and a null object is under nothing.
bool Under(const host::GameObject* o, const host::GameObject* root) {
    for (; o; o = o->Parent()) {
        if (o == root) return true;
    }
    return false;
}

struct Size {
    int w, h;
};
const Size kSizes[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {720, 1280}, {600, 600}, {600, 900}, {900, 600}};

class KelvoLayoutTest : public ::testing::Test {
protected:
    // The order matters: the process-wide records are cleared and the language file written before
    // AppRun is built, because its constructor installs the records of this run and opens the
    // preferences. The rooms client is serviced from the first frame, as this one run goes on into
    // the lobby.
    void SetUp() override {
        kelvo::platform::ProcessState::ResetAll();
        app_testing::WriteLanguage(folder, "en");
        app_testing::AppRunOptions options;
        options.serviceRooms = true;
        run = std::make_unique<AppRun>(folder.Path(), options);
        scene = run->scene.get();
    }
    // The sign-in record is process-wide and outlives the run, so it is cleared last, once the
    // scene is gone.
    void TearDown() override {
        run->engine.Application().SetScreenSize(1280, 720);
        run.reset();
        kelvo_ui::Auth::AuthRuntime::Reset();
    }

    void Frame() { run->Frame(); }
    bool FramesUntil(const std::function<bool()>& done) { return run->FramesUntil(done); }
    bool Settled() { return run->Settled(); }

    host::GameObject* BannerStrip() const { return scene->Banner()->connectionStatusCanvas->FindChild("Strip"); }

    // The screen under `roots` checked at every window size; `important` adds what else must stay clear of
    // the banner and the back button (the hand's cards).
    void ExpectLaidOut(const std::string& screen, const std::vector<host::GameObject*>& roots,
                       const std::function<std::vector<host::GameObject*>()>& important = {}) {
        for (const Size size : kSizes) {
            run->engine.Application().SetScreenSize(size.w, size.h);
            // Two frames before measuring, so that layout which follows from the first frame's
            // changes is in place too.
            Frame();
            Frame();
            const std::string where = screen + " at " + std::to_string(size.w) + "x" + std::to_string(size.h);
            SCOPED_TRACE(where);
            const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
            host::GameObject* back = scene->BackButton()->GetGameObject();
            host::GameObject* strip = BannerStrip();
            // The back button is left out here because it is checked as furniture below; listed in
            // both, it would be reported as overlapping itself.
            std::vector<std::pair<host::GameObject*, Box>> controls;
            for (host::GameObject* root : roots) {
                for (ui::Selectable* control : root->GetComponentsInChildren<ui::Selectable>()) {
                    host::GameObject* o = control->GetGameObject();
                    if (Drawn(*o) && control->Enabled() && o != back) controls.emplace_back(o, ScreenBox(*o));
                }
            }
            // Without this, a screen that shows no controls would pass the control checks without
            // testing anything.
            ASSERT_FALSE(controls.empty());
            // The extra objects join only the check against the furniture. The window and pairwise
            // checks do not see them, so the cards of a hand may lie over one another.
            std::vector<std::pair<host::GameObject*, Box>> covered = controls;
            if (important) {
                // Asked again at each size, after the frames, so the list holds the objects that
                // exist now.
                for (host::GameObject* o : important()) {
                    if (Drawn(*o)) covered.emplace_back(o, ScreenBox(*o));
                }
            }
            const Box window{0, 0, w, h};
            // One pixel of tolerance on each side: in a window 600 wide a right edge at 601 passes
            // and one at 601.5 fails.
            const auto inside = [&window](const Box& b) {
                return b.x0 >= window.x0 - 1 && b.y0 >= window.y0 - 1 && b.x1 <= window.x1 + 1 && b.y1 <= window.y1 + 1;
            };
            // Only what is drawn takes part, so a hidden banner or back button reserves no room.
            std::vector<std::pair<std::string, Box>> furniture;
            if (Drawn(*back)) furniture.emplace_back("the back button", ScreenBox(*back));
            if (strip && Drawn(*strip)) furniture.emplace_back("the banner", ScreenBox(*strip));
            for (const auto& [name, box] : furniture) EXPECT_TRUE(inside(box)) << name << " " << box.Text();
            for (size_t i = 0; i < controls.size(); ++i) {
                const auto& [o, box] = controls[i];
                EXPECT_TRUE(inside(box)) << o->Name() << " " << box.Text();
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    const auto& [other, otherBox] = controls[j];
                    // A control nested in another necessarily shares its area, so such pairs are
                    // skipped.
                    if (Under(o, other) || Under(other, o)) continue;
                    EXPECT_FALSE(box.Overlaps(otherBox))
                        << o->Name() << " " << box.Text() << " and " << other->Name() << " " << otherBox.Text();
                }
            }
            for (const auto& [o, box] : covered) {
                for (const auto& [name, furnitureBox] : furniture) {
                    EXPECT_FALSE(box.Overlaps(furnitureBox))
                        << o->Name() << " " << box.Text() << " under " << name << " " << furnitureBox.Text();
                }
            }
            std::vector<host::GameObject*> textRoots = roots;
            textRoots.push_back(back);
            if (strip) textRoots.push_back(strip);
            for (host::GameObject* root : textRoots) {
                for (ui::Text* text : root->GetComponentsInChildren<ui::Text>()) {
                    if (!Drawn(*text->GetGameObject()) || !text->Enabled() || text->GetText().empty()) continue;
                    // The 0.01 absorbs float rounding: with the minimum at 12, a size of 11.995
                    // passes and 11.98 fails.
                    EXPECT_GE(kelvo_ui::ReadableText::PixelSize(*text), kelvo_ui::ReadableText::MinimumPixels - 0.01f)
                        << text->GetGameObject()->Parent()->Name() << "/" << text->GetGameObject()->Name() << " \""
                        << text->GetText() << "\"";
                }
            }
        }
        // The last size in the list is 900 x 600, so the usual window is restored for the steps
        // that follow.
        run->engine.Application().SetScreenSize(1280, 720);
        Frame();
    }

    kelvo::testing_support::TempFolder folder;
    std::unique_ptr<AppRun> run;
    // Borrowed from `run`, and valid only while `run` lives.
    KelvoScene* scene = nullptr;
};

// One run walks through the screens, each step starting from the state the last one left, so the
// order is fixed. Steps the rest depends on use ASSERT, while layout faults use EXPECT and let the
// later sizes and screens report as well. Buttons are invoked directly rather than tapped, so a
// badly placed one does not stop the walk.
TEST_F(KelvoLayoutTest, EveryScreenFitsEveryWindow) {
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(scene->SignInCanvas()->ActiveSelf());
    ExpectLaidOut("sign-in", {scene->SignInCanvas(), scene->TitleCanvas()});

    // An account made through the form, then the menu.
    scene->ModeToggleButton()->onClick.Invoke();
    Frame();
    ExpectLaidOut("sign-up", {scene->SignInCanvas(), scene->TitleCanvas()});
    scene->SignUpNicknameField()->SetText("Ann");
    scene->EmailField()->SetText("ann@example.org");
    scene->PasswordField()->SetText("secret1");
    scene->PrimaryButton()->onClick.Invoke();
    ASSERT_TRUE(Settled());
    scene->PrimaryButton()->onClick.Invoke();
    ASSERT_TRUE(Settled());
    // Settled only says that no account request is pending; this waits for the screens themselves
    // to have changed.
    ASSERT_TRUE(FramesUntil(
        [this] { return scene->MainMenuCanvas()->ActiveInHierarchy() && !scene->SignInCanvas()->ActiveSelf(); }));
    ExpectLaidOut("main menu", {scene->MainMenuCanvas(), scene->TitleCanvas()});
    scene->MoreButton()->onClick.Invoke();
    Frame();
    ExpectLaidOut("main menu with More", {scene->MainMenuCanvas(), scene->TitleCanvas()});
    scene->MoreButton()->onClick.Invoke();
    Frame();

    // The settings panel over the menu.
    scene->SettingsButton()->onClick.Invoke();
    Frame();
    host::GameObject* panel = scene->Lobby().settingsPanel->GetGameObject();
    ASSERT_TRUE(panel->ActiveInHierarchy());
    ExpectLaidOut("settings", {panel});
    scene->Lobby().settingsPanel->closeButton->onClick.Invoke();
    Frame();

    // The table mid-deal; the hand's cards must stay clear of the back button and the banner.
    scene->QuickGameButton()->onClick.Invoke();
    ASSERT_TRUE(FramesUntil([this] { return scene->GameCanvas()->ActiveInHierarchy(); }));
    // 60 frames of 1/30 s are two seconds on the virtual clock, enough to be into the deal.
    for (int i = 0; i < 60; ++i) Frame();
    kelvo_ui::GameManager* table = scene->Table();
    // A pause notice in the banner, as an online table shows one.
    scene->Banner()->ForceShow(kelvo_ui::ConnectionStatusManager::Owner::MatchMaking, "Waiting for Ben to come back");
    Frame();
    // ExpectLaidOut passes over a hidden strip, so without this the table could pass with no
    // banner to keep clear of.
    ASSERT_TRUE(BannerStrip()->ActiveInHierarchy());
    ExpectLaidOut("table", {scene->GameCanvas()}, [table] {
        std::vector<host::GameObject*> cards;
        for (host::GameObject* area : {table->playerBottomArea.Get(), table->playerTopArea.Get(),
                                       table->playerLeftArea.Get(), table->playerRightArea.Get()}) {
            for (host::GameObject* card : area->Children()) {
                // The anchor is a child of the hand's area but not a card, so it is told apart by
                // name.
                if (card->Name() != "HandAnchor") cards.push_back(card);
            }
        }
        return cards;
    });
    // Hidden under the owner that showed it, so the notice does not stay over the screens that
    // follow.
    scene->Banner()->Hide(kelvo_ui::ConnectionStatusManager::Owner::MatchMaking);
    scene->BackButton()->onClick.Invoke();
    ASSERT_TRUE(FramesUntil([this] { return scene->MainMenuCanvas()->ActiveInHierarchy(); }));

    // The lobby with its rows, then a room's page as its master.
    scene->MultiplayerButton()->onClick.Invoke();
    const kelvo_ui::LobbyScene& lobby = scene->Lobby();
    // Being connected is not enough: the rows must have arrived too, or a nearly empty list would
    // be measured.
    ASSERT_TRUE(FramesUntil([&lobby] {
        return lobby.lobbyCanvas->ActiveInHierarchy() && lobby.matchMaking->IsConnectedAndReady() &&
               lobby.roomsList->ChildCount() >= 3;
    }));
    Frame();
    ExpectLaidOut("lobby", {lobby.matchMakingCanvas});
    lobby.matchMaking->OnCreateRoomButtonClicked();
    Frame();
    // The same panel that served as the settings over the menu is now the room creation form; the
    // name is set here so that the step does not rest on a default.
    lobby.settingsPanel->roomNameInput->SetText("Ann's table");
    lobby.settingsPanel->createRoomButton->onClick.Invoke();
    ASSERT_TRUE(FramesUntil([&lobby] { return lobby.roomCanvas->ActiveInHierarchy(); }));
    for (int i = 0; i < 10; ++i) Frame();
    // The start button must be up, so that the page is measured as the room's master sees it.
    ASSERT_TRUE(lobby.startButton->GetGameObject()->ActiveInHierarchy());
    ExpectLaidOut("room page", {lobby.matchMakingCanvas});
}

}  // namespace
}  // namespace kelvo_app
