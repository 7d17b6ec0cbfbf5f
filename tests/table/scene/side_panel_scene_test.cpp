// The side panel in the real table scene: the bar with the scores, the part value and the last trick moves
// between the right side (landscape) and the top (portrait) as the screen turns, and the playing area keeps
// clear of it; once through the host's screen size, once through a real window resized on SDL's offscreen
// driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../../platform/window/window_test_support.h"
#include "platform/host/rect.h"
#include "table_scene_fixture.h"

namespace kelvo_ui::testing {
namespace {

namespace host = kelvo::platform::host;
using TableScene::TableSceneBuilder;

// An object's drawn rectangle in screen pixels.
host::Rect ScreenRect(const host::GameObject& object) {
    const auto corners = object.Transform().GetWorldCorners();
    float xMin = corners[0].x, xMax = corners[0].x, yMin = corners[0].y, yMax = corners[0].y;
    for (const auto& c : corners) {
        xMin = std::min(xMin, c.x);
        xMax = std::max(xMax, c.x);
        yMin = std::min(yMin, c.y);
        yMax = std::max(yMax, c.y);
    }
    return {xMin, yMin, xMax - xMin, yMax - yMin};
}

bool Inside(const host::Rect& inner, const host::Rect& outer) {
    constexpr float e = 0.5f;
    return inner.XMin() >= outer.XMin() - e && inner.XMax() <= outer.XMax() + e && inner.YMin() >= outer.YMin() - e &&
           inner.YMax() <= outer.YMax() + e;
}

bool Overlap(const host::Rect& a, const host::Rect& b) {
    constexpr float e = 0.5f;
    return a.XMin() < b.XMax() - e && b.XMin() < a.XMax() - e && a.YMin() < b.YMax() - e && b.YMin() < a.YMax() - e;
}

// Where the bar must be on a screen of this size: 180 of the canvas's 1080 units along the shorter side.
void ExpectBarFor(const host::Scene& scene, int width, int height) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const host::GameObject* bar = scene.Find("SidePanel");
    ASSERT_NE(nullptr, bar);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float thickness = TableSceneBuilder::SidePanelThickness * std::min(w, h) / TableSceneBuilder::ReferenceHeight;
    const host::Rect b = ScreenRect(*bar);
    const host::Rect expected =
        width >= height ? host::Rect(w - thickness, 0, thickness, h) : host::Rect(0, h - thickness, w, thickness);
    EXPECT_NEAR(b.XMin(), expected.XMin(), 0.5f);
    EXPECT_NEAR(b.YMin(), expected.YMin(), 0.5f);
    EXPECT_NEAR(b.width, expected.width, 0.5f);
    EXPECT_NEAR(b.height, expected.height, 0.5f);
    for (const char* item : {"Scores", "PartValue", "LastTrick"}) {
        const host::GameObject* o = scene.Find(item);
        ASSERT_NE(nullptr, o) << item;
        EXPECT_TRUE(Inside(ScreenRect(*o), b)) << item << " lies outside the bar";
    }
    // The last trick's slots stay within their item in both of its arrangements.
    const host::Rect lastTrick = ScreenRect(*scene.Find("LastTrick"));
    for (const char* slot : {"LastPlayed1", "LastPlayed2", "LastPlayed3", "LastPlayed4"}) {
        const host::GameObject* o = scene.Find(slot);
        ASSERT_NE(nullptr, o) << slot;
        const auto c = TableSceneBuilder::ScreenCentre(*o);
        EXPECT_TRUE(Inside(host::Rect(c.x, c.y, 0, 0), lastTrick)) << slot;
    }
    const host::Rect screen(0, 0, w, h);
    for (const char* name :
         {"PlayerBottomHand", "PlayerTopHand", "PlayerLeftHand", "PlayerRightHand", "Middle", "BottomBar", "TopBar",
          "LeftBar", "RightBar", "HideOpponents", "BotToggle", "Sing", "CopyGameData"}) {
        const host::GameObject* o = scene.Find(name);
        ASSERT_NE(nullptr, o) << name;
        const host::Rect r = ScreenRect(*o);
        EXPECT_TRUE(Inside(r, screen)) << name << " leaves the screen";
        EXPECT_FALSE(Overlap(r, b)) << name << " lies under the bar";
    }
}

TEST_F(TableSceneTest, TheSidePanelsBarMovesBetweenTheRightAndTheTopAsTheScreenTurns) {
    struct Case {
        int width, height;
        bool landscape;
    };
    // A square screen counts as landscape; the last case turns back.
    for (const Case c : {Case{1280, 720, true}, Case{720, 1280, false}, Case{1920, 1080, true}, Case{1080, 1080, true},
                         Case{1080, 2400, false}, Case{1280, 720, true}}) {
        host->Application().SetScreenSize(c.width, c.height);
        Frame();
        ExpectBarFor(host->MainScene(), c.width, c.height);
        EXPECT_EQ(scene->SidePanel()->IsLandscape(), c.landscape);
    }
}

TEST_F(TableSceneTest, TheTableShownAfterTheScreenTurnedWhileHiddenIsLaidOutForTheNewOrientation) {
    Frame();
    scene->Canvas()->SetActive(false);
    host->Application().SetScreenSize(720, 1280);
    Frame();
    scene->Canvas()->SetActive(true);
    ExpectBarFor(host->MainScene(), 720, 1280);
}

// A real window: the frame loop reads the window's new drawing size, and the drawn pixels show the bar
// where the layout put it.
TEST(TableSceneWindowTest, ResizingTheWindowToPortraitMovesTheBarToTheTop) {
    kelvo::platform::ProcessState::ResetAll(20260101);
    kelvo::platform::VirtualClock clock;
    kelvo::platform::Clock::SetCurrent(&clock);
    kelvo::platform::Preferences::SetCurrent(std::make_shared<kelvo::platform::MemoryPreferenceStore>());
    auto options = kelvo::testing_support::OffscreenWindowApp::Options();
    options.width = 1280;
    options.height = 720;
    auto app = std::make_unique<kelvo::testing_support::OffscreenWindowApp>(options);
    TableSceneBuilder table(app->scene);
    auto frame = [&] {
        app->window.RequestCapture();
        app->loop.RunFrame();
        return *app->window.LastCapture();
    };
    auto landscape = frame();
    landscape = frame();
    ASSERT_EQ(1280, app->host.Application().ScreenWidth());
    ExpectBarFor(app->scene, 1280, 720);
    const auto barColour = landscape.PixelAt(1276, 4);
    const auto feltColour = landscape.PixelAt(4, 716);
    EXPECT_NE(barColour, feltColour);

    SDL_SetWindowSize(app->window.Handle(), 720, 1280);
    frame();
    const auto portrait = frame();
    ASSERT_EQ(720, app->host.Application().ScreenWidth());
    ASSERT_EQ(1280, app->host.Application().ScreenHeight());
    ExpectBarFor(app->scene, 720, 1280);
    EXPECT_TRUE(table.SidePanel() && !table.SidePanel()->IsLandscape());
    EXPECT_EQ(barColour, portrait.PixelAt(4, 1276));
    EXPECT_EQ(feltColour, portrait.PixelAt(716, 4));
    app.reset();
    kelvo::platform::ProcessState::ResetAll(20260101);
}

}  // namespace
}  // namespace kelvo_ui::testing
