#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/host/rect_transform.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/software_surface.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "window_test_support.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::OffscreenWindowApp;

namespace {

GameObject* Card(Scene& scene, GameObject* parent, const char* name, Vector2 at, float turn) {
    GameObject* card = scene.CreateObject(name, parent);
    card->Transform().SetSizeDelta({95.385f, 143});
    card->Transform().SetAnchoredPosition(at);
    card->Transform().SetLocalRotation(Quaternion::Euler(0, 0, turn));
    card->AddComponent<Image>()->SetSprite(Resources::LoadSprite(std::string("Sprites/") + name));
    return card;
}

// Felt, upright and turned cards, a text and a half-transparent panel, drawn in the window and on the
// headless surface: the two must agree wherever one looks.
void ExpectWindowMatchesHeadless(bool software) {
    Resources::Reset();
    auto options = OffscreenWindowApp::Options();
    options.software = software;
    OffscreenWindowApp app(options);
    SCOPED_TRACE(app.window.RendererName());
    Scene& scene = app.scene;
    GameObject* felt = scene.CreateObject("Felt", app.canvas);
    felt->Transform().SetAnchors({0, 0}, {1, 1});
    felt->Transform().SetSizeDelta({0, 0});
    felt->AddComponent<Image>()->SetColor(Color::FromRgba32(0x1E, 0x6B, 0x3A));
    Card(scene, app.canvas, "1O", {-200, -100}, 0);
    Card(scene, app.canvas, "12B", {0, 0}, 30);
    Card(scene, app.canvas, "7C", {200, 100}, -12);
    GameObject* label = scene.CreateObject("Label", app.canvas);
    label->Transform().SetSizeDelta({400, 60});
    label->Transform().SetAnchoredPosition({0, 220});
    auto* text = label->AddComponent<Text>();
    text->SetFontSize(36);
    text->SetText("Kelvo <color=#D4A700>120</color>");
    GameObject* panel = scene.CreateObject("Panel", app.canvas);
    panel->Transform().SetSizeDelta({160, 120});
    panel->Transform().SetAnchoredPosition({-280, 180});
    panel->AddComponent<Image>()->SetColor(Color::White());
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;

    app.window.RequestCapture();
    ASSERT_TRUE(app.loop.RunFrame());
    ASSERT_TRUE(app.window.LastCapture().has_value());
    const window::WindowCapture& shot = *app.window.LastCapture();
    ASSERT_EQ(800, shot.Width());
    ASSERT_EQ(600, shot.Height());

    render::SoftwareSurface surface(800, 600);
    render::SceneRenderer renderer(surface.Renderer());
    surface.Clear(Color::Black());
    renderer.Render(scene, 800, 600);

    std::filesystem::create_directories(KELVO_TEST_OUTPUT_DIR);
    shot.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / (software ? "window_software.png" : "window_default.png"));
    // Both software paths rasterise alike, blending a level apart at most (the window's surface has no
    // alpha); a graphics card samples the turned cards' pictures a pixel apart here and there.
    int tolerance = app.window.IsAccelerated() ? 40 : 2;
    int misses = 0;
    for (int y = 5; y < 600; y += 10) {
        for (int x = 5; x < 800; x += 10) {
            render::Rgba a = shot.PixelAt(x, y), b = surface.PixelAt(x, y);
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            if (d > tolerance) ++misses;
        }
    }
    EXPECT_LE(misses, app.window.IsAccelerated() ? 72 : 0) << "of 4800 probes";
    // Upright: the felt, the ace of coins' gold, the panel's blend, the text's gold figures.
    for (auto [x, y] : {std::pair{20, 20}, std::pair{200 + 18, 200}, std::pair{120, 480}}) {
        render::Rgba a = shot.PixelAt(x, y), b = surface.PixelAt(x, y);
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_LE(std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}), 2);
    }
}

TEST(WindowPixelsTest, TheSoftwareWindowDrawsTheHeadlessPicture) { ExpectWindowMatchesHeadless(true); }

TEST(WindowPixelsTest, TheDefaultRendererDrawsTheSamePicture) {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's GL driver, which the offscreen driver loads through EGL, leaks when it is unloaded.
    GTEST_SKIP() << "the graphics driver's own leaks would fail the leak check";
#endif
    ExpectWindowMatchesHeadless(false);
}

}  // namespace
