// The app's real window on SDL's offscreen video driver (no display, no audio device), opened at a
// landscape and at a portrait size with a local match dealt: the window's size reaches the scene, and the
// frame it draws is laid out for it: the side panel's bar on the right or along the top, the hand's cards
// face up inside the window above the bottom edge, the back button inside the window (in the bar's foot in
// landscape) and clear of the hand and the table's buttons, and every text of the table readable. Frames run on a
// manual pacing clock and the services on a virtual one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "online/auth/auth_runtime.h"
#include "app/program/kelvo_app.h"
#include "app/program/kelvo_scene.h"
#include "presentation/ui/screen_fit.h"
#include "platform/core/process_state.h"
#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/window/desktop_window.h"
#include "platform/window/pacing_clock.h"
#include "platform/window/window_frame_loop.h"
#include "platform/window/window_render_stage.h"
#include "support/temp_folder.h"

#include "app_run_fixture.h"

namespace kelvo_app {
namespace {

namespace host = kelvo::platform::host;
namespace window = kelvo::platform::window;
using app_testing::AppRun;

window::WindowOptions Options(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    window::WindowOptions o;
    o.width = width;
    o.height = height;
    o.hidden = true;
    o.software = true;
    o.title = "Kelvo";
    return o;
}

struct WindowSize {
    int width, height;
};

class KelvoWindowTest : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        kelvo::platform::ProcessState::ResetAll();
        app_testing::AppRunOptions options;
        options.beforeScene = [this](AppRun& app) {
            desktop = std::make_unique<window::DesktopWindow>(Options(GetParam().width, GetParam().height));
            draw = std::make_unique<window::WindowRenderStage>(*desktop);
            app.engine.AddStage(host::EngineHost::Stage::Draw, draw.get());
            loop = std::make_unique<window::WindowFrameLoop>(app.engine, *desktop, pacing);
            app.tick = [this] { return loop->RunFrame(); };
        };
        run = std::make_unique<AppRun>(folder.Path(), options);
        scene = run->scene.get();
    }
    void TearDown() override {
        run->DestroyScene();
        run->engine.RemoveStage(draw.get());
        loop.reset();
        draw.reset();
        desktop.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        run.reset();
        kelvo_ui::Auth::AuthRuntime::Reset();
    }

    bool Frame() { return run->Frame(); }

    kelvo::testing_support::TempFolder folder;
    std::unique_ptr<window::DesktopWindow> desktop;
    std::unique_ptr<window::WindowRenderStage> draw;
    window::ManualPacingClock pacing;
    std::unique_ptr<window::WindowFrameLoop> loop;
    std::unique_ptr<AppRun> run;
    KelvoScene* scene = nullptr;
};

TEST_P(KelvoWindowTest, TheTableIsLaidOutForTheWindowItHas) {
    const int w = GetParam().width, h = GetParam().height;
    const bool landscape = w >= h;
    ASSERT_TRUE(Frame());
    for (int i = 0; i < 600 && scene->Navigation()->AccountRequestPending(); ++i) ASSERT_TRUE(Frame());
    scene->Navigation()->HideSignInCanvas();
    scene->Banner()->Hide(kelvo_ui::ConnectionStatusManager::Owner::MainMenu, true);
    KelvoApp::StartLocalGame(*scene, true);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(Frame());
    ASSERT_EQ(run->engine.Application().ScreenWidth(), w);
    ASSERT_EQ(run->engine.Application().ScreenHeight(), h);
    ASSERT_TRUE(scene->GameCanvas()->ActiveInHierarchy());
    desktop->RequestCapture();
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(desktop->LastCapture().has_value());
    const window::WindowCapture& shot = *desktop->LastCapture();
    ASSERT_EQ(shot.Width(), w);
    ASSERT_EQ(shot.Height(), h);
    std::filesystem::create_directories(KELVO_TEST_OUTPUT_DIR);
    shot.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) /
                 ("kelvo-window-" + std::to_string(w) + "x" + std::to_string(h) + ".png"));

    // The bar is the darkest green; the playing area's felt is lighter.
    const auto bar = [&shot](int x, int y) {
        const auto c = shot.PixelAt(x, y);
        return c.g < 75 && c.g > c.r && c.g > c.b;
    };
    const auto felt = [&shot](int x, int y) {
        const auto c = shot.PixelAt(x, y);
        return c.g >= 80 && c.g > c.r + 40;
    };
    if (landscape) {
        // A column of bar down the right edge, felt down the left one.
        for (int y = h / 10; y < h; y += h / 10) {
            EXPECT_TRUE(bar(w - 4, y)) << y;
            EXPECT_TRUE(felt(4, y) || !bar(4, y)) << y;
        }
    } else {
        // A row of bar along the top edge, felt along the bottom.
        for (int x = w / 10; x < w; x += w / 10) EXPECT_TRUE(bar(x, h - 4)) << x;
        EXPECT_TRUE(felt(w / 2, h / 3));
    }

    // The hand's cards face up inside the window: white just inside each card's top corner.
    kelvo_ui::GameManager* table = scene->Table();
    int cards = 0;
    for (host::GameObject* card : table->playerBottomArea->Children()) {
        if (!card->ActiveSelf() || card->Name() == "HandAnchor") continue;
        const auto corners = card->Transform().GetWorldCorners();
        EXPECT_GE(corners[0].y, 0) << card->Name();
        EXPECT_LE(corners[2].x, static_cast<float>(w)) << card->Name();
        const auto c = shot.PixelAt(static_cast<int>(corners[1].x) + 4, static_cast<int>(corners[1].y) - 4);
        EXPECT_TRUE(c.r > 200 && c.g > 200 && c.b > 200) << card->Name();
        ++cards;
    }
    EXPECT_GE(cards, 1);

    // The back button inside the window; in landscape, in the bar.
    const auto back = scene->BackButton()->GetGameObject()->Transform().GetWorldCorners();
    EXPECT_GE(back[0].x, 0);
    EXPECT_GE(back[0].y, 0);
    EXPECT_LE(back[2].x, static_cast<float>(w));
    EXPECT_LE(back[2].y, static_cast<float>(h));
    if (landscape) {
        EXPECT_TRUE(bar(static_cast<int>(back[0].x) - 3, static_cast<int>((back[0].y + back[2].y) / 2)));
    }
    // Clear of the hand and of the table's buttons.
    const auto clear = [&back](const host::GameObject& o) {
        const auto c = o.Transform().GetWorldCorners();
        return c[2].x <= back[0].x || back[2].x <= c[0].x || c[2].y <= back[0].y || back[2].y <= c[0].y;
    };
    for (host::GameObject* card : table->playerBottomArea->Children()) {
        if (card->ActiveSelf() && card->Name() != "HandAnchor") {
            EXPECT_TRUE(clear(*card)) << card->Name();
        }
    }
    for (const auto* button : {table->singButton.Get(), table->confirmEngagementButton.Get()}) {
        EXPECT_TRUE(clear(*button->GetGameObject())) << button->GetGameObject()->Name();
    }

    // The table's texts readable in this window.
    for (kelvo::platform::ui::Text* text : scene->GameCanvas()->GetComponentsInChildren<kelvo::platform::ui::Text>()) {
        if (text->GetText().empty()) continue;
        EXPECT_GE(kelvo_ui::ReadableText::PixelSize(*text), kelvo_ui::ReadableText::MinimumPixels - 0.01f)
            << text->GetGameObject()->Parent()->Name() << " \"" << text->GetText() << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Window, KelvoWindowTest, ::testing::Values(WindowSize{1280, 720}, WindowSize{720, 1280}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kelvo_app
