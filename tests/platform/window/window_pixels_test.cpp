#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/host/rect_transform.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/software_surface.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask_2d.h"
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

// Quarter-turned and mirrored texts and card pictures (a seat label standing on its side, the side seats'
// card backs): the headless surface must draw them as the graphics card does, not squeezed into the
// unturned box or with an edge drawn twice. Each item is compared over its whole box, probe by probe.
TEST(WindowPixelsTest, TurnedTextsAndPicturesDrawAsTheGraphicsCardDrawsThem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the graphics driver's own leaks would fail the leak check";
#endif
    Resources::Reset();
    auto options = OffscreenWindowApp::Options();
    options.software = false;
    OffscreenWindowApp app(options);
    if (!app.window.IsAccelerated()) GTEST_SKIP() << "no graphics driver to compare with";
    Scene& scene = app.scene;
    GameObject* felt = scene.CreateObject("Felt", app.canvas);
    felt->Transform().SetAnchors({0, 0}, {1, 1});
    felt->Transform().SetSizeDelta({0, 0});
    felt->AddComponent<Image>()->SetColor(Color::FromRgba32(0x1E, 0x6B, 0x3A));
    struct Case {
        const char* name;
        Vector2 at;
        float turn;
        Vector3 scale;
        bool text;
    };
    const Case cases[] = {
        {"Text90", {-250, 150}, 90, {1, 1, 1}, true},      {"Text180", {0, 240}, 180, {1, 1, 1}, true},
        {"Text270", {250, 150}, 270, {1, 1, 1}, true},     {"TextMirrored90", {-120, 60}, 90, {-1, 1, 1}, true},
        {"CardsBack", {-300, -150}, 90, {1, 1, 1}, false}, {"4E", {-100, -150}, 180, {1, 1, 1}, false},
        {"12B", {100, -150}, 270, {1, 1, 1}, false},       {"7C", {300, -150}, 90, {1, -1, 1}, false},
    };
    std::vector<GameObject*> made;
    for (const Case& c : cases) {
        GameObject* o = made.emplace_back(scene.CreateObject(c.name, app.canvas));
        o->Transform().SetAnchoredPosition(c.at);
        o->Transform().SetLocalRotation(Quaternion::Euler(0, 0, c.turn));
        o->Transform().SetLocalScale(c.scale);
        if (c.text) {
            o->Transform().SetSizeDelta({220, 44});
            auto* text = o->AddComponent<Text>();
            text->SetFontSize(30);
            text->SetText("Bot 2 <color=#D4A700>As</color>");
        } else {
            o->Transform().SetSizeDelta({95.385f, 143});
            o->AddComponent<Image>()->SetSprite(Resources::LoadSprite(std::string("Sprites/") + c.name));
        }
    }

    app.window.RequestCapture();
    ASSERT_TRUE(app.loop.RunFrame());
    ASSERT_TRUE(app.window.LastCapture().has_value());
    const window::WindowCapture& shot = *app.window.LastCapture();
    render::SoftwareSurface surface(800, 600);
    render::SceneRenderer renderer(surface.Renderer());
    surface.Clear(Color::Black());
    renderer.Render(scene, 800, 600);
    std::filesystem::create_directories(KELVO_TEST_OUTPUT_DIR);
    shot.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / "turned_window.png");
    surface.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / "turned_headless.png");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box an upright item would cover, turned: a text 44 wide and 220 tall at a quarter turn.
        bool quarter = c.turn == 90 || c.turn == 270;
        float w = c.text ? 220 : 95.385f, h = c.text ? 44 : 143;
        if (quarter) std::swap(w, h);
        int x0 = 400 + static_cast<int>(c.at.x - w / 2), y0 = 300 + static_cast<int>(c.at.y - h / 2);
        int probes = 0, misses = 0;
        for (int y = y0 + 1; y < y0 + static_cast<int>(h) - 1; y += 2) {
            for (int x = x0 + 1; x < x0 + static_cast<int>(w) - 1; x += 2) {
                // A graphics card samples pictures and glyph edges up to a pixel apart: a probe matches
                // when one of the window's pixels next to it does.
                render::Rgba b = surface.PixelAt(x, y);
                bool near = false;
                for (int ny = y - 1; ny <= y + 1 && !near; ++ny) {
                    for (int nx = x - 1; nx <= x + 1 && !near; ++nx) {
                        render::Rgba a = shot.PixelAt(nx, ny);
                        near = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <= 40;
                    }
                }
                ++probes;
                if (!near) ++misses;
            }
        }
        // The graphics card blurs the back's fine lattice a little along its edges: 1 probe in 100 misses there.
        EXPECT_LE(misses, probes / 40) << "of " << probes << " probes";
    }

    // And on the surface alone: each turned item shows, pixel for pixel, what the same item shows upright
    // turned by hand (a text's lines sit on fractions of a pixel: a pixel may round to its neighbour).
    render::SoftwareSurface upright(800, 600);
    for (size_t i = 0; i < made.size(); ++i) {
        if (!cases[i].text) made[i]->Transform().SetSizeDelta({96, 144});
    }
    surface.Clear(Color::Black());
    renderer.Render(scene, 800, 600);
    for (GameObject* o : made) {
        o->Transform().SetLocalRotation(Quaternion::Identity());
        o->Transform().SetLocalScale({1, 1, 1});
    }
    render::SceneRenderer uprightRenderer(upright.Renderer());
    upright.Clear(Color::Black());
    uprightRenderer.Render(scene, 800, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " against its upright twin");
        float w = c.text ? 220 : 96, h = c.text ? 44 : 144;
        float cx = 400 + c.at.x, cy = 300 + c.at.y;
        float cosA = std::round(std::cos(c.turn * 3.14159265f / 180)),
              sinA = std::round(std::sin(c.turn * 3.14159265f / 180));
        int probes = 0, misses = 0;
        for (float v = -h / 2 + 0.5f; v < h / 2; v += 1) {
            for (float u = -w / 2 + 0.5f; u < w / 2; u += 1) {
                // The upright pixel at (u, v) from the centre, mirrored by the scale, then turned.
                float mu = u * c.scale.x, mv = v * c.scale.y;
                float tu = mu * cosA - mv * sinA, tv = mu * sinA + mv * cosA;
                render::Rgba a =
                    upright.PixelAt(static_cast<int>(std::floor(cx + u)), static_cast<int>(std::floor(cy + v)));
                int bx = static_cast<int>(std::floor(cx + tu)), by = static_cast<int>(std::floor(cy + tv));
                bool near = false;
                for (int ny = by - 1; ny <= by + 1 && !near; ++ny) {
                    for (int nx = bx - 1; nx <= bx + 1 && !near; ++nx) {
                        render::Rgba b = surface.PixelAt(nx, ny);
                        near = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <= 8;
                    }
                }
                ++probes;
                if (!near) ++misses;
            }
        }
        EXPECT_LE(misses, probes / 200) << "of " << probes << " pixels";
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

// The software window's frame, written straight into its pixels by the renderer, is the frame SDL's own
// drawing makes in that window, to the byte: upright, turned, mirrored, tinted and cut cards, one past
// the window's edge, a translucent panel, white and coloured texts, upright and turned.
TEST(WindowPixelsTest, TheSoftwareWindowsDirectDrawingIsSdlsPicture) {
    Resources::Reset();
    OffscreenWindowApp app;
    ASSERT_FALSE(app.window.IsAccelerated());
    ASSERT_NE(app.window.SoftwareSurface(), nullptr);
    Scene& scene = app.scene;
    GameObject* felt = scene.CreateObject("Felt", app.canvas);
    felt->Transform().SetAnchors({0, 0}, {1, 1});
    felt->Transform().SetSizeDelta({0, 0});
    felt->AddComponent<Image>()->SetColor(Color::FromRgba32(0x1E, 0x6B, 0x3A));
    Card(scene, app.canvas, "1O", {-300, -150}, 0);
    Card(scene, app.canvas, "12B", {-150, -150}, 90);
    Card(scene, app.canvas, "4E", {0, -150}, 180);
    Card(scene, app.canvas, "CardsBack", {150, -150}, 270);
    Card(scene, app.canvas, "7C", {300, -150}, 30);
    Card(scene, app.canvas, "3C", {390, 200}, 0);  // past the right edge
    Card(scene, app.canvas, "5O", {-250, 100}, 90)->Transform().SetLocalScale({1, -1, 1});
    Card(scene, app.canvas, "2B", {-100, 100}, 0)->GetComponent<Image>()->SetColor(Color::FromRgba32(0xD4, 0xA7, 0x00));
    GameObject* mask = scene.CreateObject("Mask", app.canvas);
    mask->Transform().SetSizeDelta({70, 60});
    mask->Transform().SetAnchoredPosition({60, 100});
    mask->AddComponent<RectMask2D>();
    Card(scene, mask, "6C", {10, -20}, 90);
    GameObject* panel = scene.CreateObject("Panel", app.canvas);
    panel->Transform().SetSizeDelta({160, 120});
    panel->Transform().SetAnchoredPosition({220, 60});
    panel->AddComponent<Image>()->SetColor(Color(0.06f, 0.25f, 0.13f, 0.9f));
    for (auto [name, at, turn] : {std::tuple{"Label", Vector2{0, 240}, 0.0f}, std::tuple{"Standing", Vector2{-360, 40}, 90.0f}}) {
        GameObject* label = scene.CreateObject(name, app.canvas);
        label->Transform().SetSizeDelta({400, 60});
        label->Transform().SetAnchoredPosition(at);
        label->Transform().SetLocalRotation(Quaternion::Euler(0, 0, turn));
        auto* text = label->AddComponent<Text>();
        text->SetFontSize(36);
        text->SetText("Kelvo <color=#D4A700>120</color>");
    }

    for (int frame = 0; frame < 2; ++frame) {  // the second frame draws from the caches
        app.window.RequestCapture();
        ASSERT_TRUE(app.loop.RunFrame());
        ASSERT_TRUE(app.window.LastCapture().has_value());
        const window::WindowCapture direct = *app.window.LastCapture();

        SDL_Renderer* renderer = app.window.Renderer();
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        render::SceneRenderer plain(renderer);
        plain.Render(scene, 800, 600);
        const window::WindowCapture sdl = app.window.Capture();
        int differing = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) differing += direct.PixelAt(x, y) == sdl.PixelAt(x, y) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << "frame " << frame;
        if (frame == 1) direct.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / "window_software_direct.png");
    }
}

}  // namespace
