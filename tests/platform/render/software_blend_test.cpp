#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/render/scene_renderer.h"
#include "platform/resources/sprite.h"
#include "platform/resources/texture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask_2d.h"
#include "platform/ui/text.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A picture of random pixels, alpha included, so every blend of every value shows.
std::shared_ptr<const Sprite> Noise(const std::string& name, int width, int height, uint32_t seed) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < width * 4; ++x) row[x] = static_cast<uint8_t>(random());
    }
    return std::make_shared<Sprite>(std::make_shared<Texture>(name, s));
}

// A card-like picture: opaque inside, a soft edge of every alpha, clear corners.
std::shared_ptr<const Sprite> CardPicture(const std::string& name, int width, int height, uint32_t seed) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < width; ++x) {
            const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            const bool corner = std::min(x, width - 1 - x) < 3 && std::min(y, height - 1 - y) < 3;
            row[x * 4] = static_cast<uint8_t>(random());
            row[x * 4 + 1] = static_cast<uint8_t>(random());
            row[x * 4 + 2] = static_cast<uint8_t>(random());
            row[x * 4 + 3] = corner ? 0 : edge < 2 ? static_cast<uint8_t>(random()) : 255;
        }
    }
    return std::make_shared<Sprite>(std::make_shared<Texture>(name, s));
}

Image* Place(Scene& scene, GameObject* parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject* o = scene.CreateObject(name, parent);
    o->Transform().SetSizeDelta(size);
    o->Transform().SetAnchoredPosition(position);
    return o->AddComponent<Image>();
}

// A host whose screen is the surfaces' size, with one canvas on its main scene.
class TestScreen {
public:
    TestScreen() {
        host_.Application().SetScreenSize(kWidth, kHeight);
        canvas_ = host_.MainScene().CreateObject("Canvas");
        canvas_->AddComponent<Canvas>();
    }
    Scene& Main() { return host_.MainScene(); }
    GameObject* CanvasObject() { return canvas_; }

private:
    EngineHost host_;
    GameObject* canvas_ = nullptr;
};

// The bytes of the two surfaces' pixels that differ, once both have drawn what is queued.
int DifferingBytes(render::SoftwareSurface& a, render::SoftwareSurface& b) {
    a.PixelAt(0, 0);
    b.PixelAt(0, 0);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto* p = static_cast<const uint8_t*>(a.Surface()->pixels) + y * a.Surface()->pitch;
        const auto* q = static_cast<const uint8_t*>(b.Surface()->pixels) + y * b.Surface()->pitch;
        for (int x = 0; x < kWidth * 4; ++x) differing += p[x] != q[x] ? 1 : 0;
    }
    return differing;
}

// Translucent panels and pictures are blended into the surface's pixels by the renderer itself, and an
// opaque fill is drawn only where later ones leave it showing, and coloured texts are blended likewise: the picture is
// the one SDL's own drawing makes, to the byte, over a background of every colour and alpha.
TEST(SoftwareBlendTest, DirectBlendsAndHiddenFillsDrawExactlyAsSdl) {
    TestScreen screen;
    Scene& scene = screen.Main();
    GameObject* canvas = screen.CanvasObject();
    Place(scene, canvas, "Background", {0, 0}, {kWidth, kHeight})->SetSprite(Noise("background", kWidth, kHeight, 1));
    // An opaque felt mostly hidden by an opaque table: the band the table leaves shows the felt, also
    // through a veil over the edge between them.
    Place(scene, canvas, "Felt", {-60, 0}, {200, kHeight})->SetColor(Color::FromRgba32(0x1E, 0x6B, 0x3A));
    Place(scene, canvas, "Table", {-85, 0}, {150, kHeight})->SetColor(Color::FromRgba32(0x14, 0x50, 0x2A));
    Place(scene, canvas, "Veil", {15, 0}, {70, 100})->SetColor(Color(0, 0, 0, 0.4f));
    // Solid panels: translucent, nearly clear, nearly opaque; one reaching past the surface's edge.
    Place(scene, canvas, "Panel", {-80, 20}, {120, 90})->SetColor(Color::FromRgba32(0x10, 0x40, 0x20, 0xE6));
    Place(scene, canvas, "Faint", {60, -40}, {100, 60})->SetColor(Color::FromRgba32(0xF0, 0xF0, 0xE0, 0x08));
    Place(scene, canvas, "Edge", {150, 90}, {80, 60})->SetColor(Color::FromRgba32(0x90, 0x20, 0xC0, 0xFD));
    // Pictures at their own size: tinted and translucent, translucent only, tinted only, and one shown
    // larger than its pixels (drawn from its resampled copy).
    Image* tinted = Place(scene, canvas, "Tinted", {40, 30}, {90, 70});
    tinted->SetSprite(Noise("tinted", 90, 70, 2));
    tinted->SetColor(Color::FromRgba32(0x1E, 0x6B, 0x3A, 0x99));
    Image* faded = Place(scene, canvas, "Faded", {-100, -50}, {64, 48});
    faded->SetSprite(Noise("faded", 64, 48, 3));
    faded->SetColor(Color(1, 1, 1, 0.14f));
    Image* coloured = Place(scene, canvas, "Coloured", {110, -60}, {50, 40});
    coloured->SetSprite(Noise("coloured", 50, 40, 4));
    coloured->SetColor(Color::FromRgba32(0xD4, 0xA7, 0x00));
    Image* grown = Place(scene, canvas, "Grown", {-20, 70}, {80, 50});
    grown->SetSprite(Noise("grown", 40, 25, 5));
    grown->SetColor(Color(0.8f, 0.9f, 1, 0.6f));
    // Inside a mask that cuts them: a panel and a picture.
    GameObject* masked = scene.CreateObject("Masked", canvas);
    masked->Transform().SetSizeDelta({70, 50});
    masked->Transform().SetAnchoredPosition({-130, 75});
    masked->AddComponent<RectMask2D>();
    Place(scene, masked, "CutPanel", {10, 10}, {90, 60})->SetColor(Color(0.2f, 0.3f, 0.9f, 0.5f));
    Image* cut = Place(scene, masked, "CutPicture", {-20, -15}, {60, 40});
    cut->SetSprite(Noise("cut", 60, 40, 6));
    cut->SetColor(Color(1, 0.5f, 0.5f, 0.7f));

    // Texts in colour: over the noise, translucent, and turned a quarter.
    auto label = [&](const std::string& name, Vector2 position, Color color, float turn) {
        GameObject* o = scene.CreateObject(name, canvas);
        o->Transform().SetSizeDelta({150, 40});
        o->Transform().SetAnchoredPosition(position);
        o->Transform().SetLocalRotation(Quaternion::Euler(0, 0, turn));
        auto* text = o->AddComponent<Text>();
        text->SetFontSize(24);
        text->SetColor(color);
        text->SetText("Bot 3 <color=#D4A700>120</color>");
    };
    label("Gold", {-60, -80}, Color::FromRgba32(0x20, 0x20, 0x20), 0);
    label("FaintText", {70, 80}, Color(1, 1, 1, 0.5f), 0);
    label("Standing", {120, 0}, Color::FromRgba32(0xF0, 0xE8, 0xD0), 90);

    render::SoftwareSurface direct(kWidth, kHeight), sdl(kWidth, kHeight);
    render::SceneRenderer fast(direct.Renderer(), direct.Surface()), plain(sdl.Renderer());
    for (int frame = 0; frame < 2; ++frame) {  // the second frame draws from the caches
        direct.Clear(Color::Black());
        sdl.Clear(Color::Black());
        fast.Render(scene, kWidth, kHeight);
        plain.Render(scene, kWidth, kHeight);
        ASSERT_EQ(fast.DrawnItems(), 16u);
        EXPECT_EQ(DifferingBytes(direct, sdl), 0) << "frame " << frame;
    }
}

// Pictures drawn straight into the surface, case by case: upright, resampled, turned by quarter turns and
// mirrored, tinted and translucent, across each edge of the surface and cut by a mask; and an opaque panel
// inside a mask. Each frame must be the one SDL's own drawing makes, to the byte.
TEST(SoftwareBlendTest, PicturesDrawnDirectlyMatchSdlCaseByCase) {
    struct Case {
        const char* name;
        Vector2 position;
        Vector2 size;       // shown size; the picture is 61 x 91 pixels
        float turn = 0;     // degrees
        float mirror = 1;   // -1 mirrors it left to right
        Color color = Color::White();
        bool masked = false;
        bool panel = false;  // an opaque fill instead of the picture
    };
    const Case cases[] = {
        {"upright at its own size", {-30, 10}, {61, 91}},
        {"upright, resampled", {20, -10}, {48, 70}},
        {"a quarter turn", {0, 0}, {61, 91}, 90},
        {"a half turn", {13, 7}, {61, 91}, 180},
        {"three quarter turns, resampled", {-40, 20}, {50, 75}, 270},
        {"mirrored", {10, 0}, {61, 91}, 0, -1},
        {"mirrored and turned", {10, 0}, {61, 91}, 90, -1},
        {"tinted", {0, 0}, {61, 91}, 0, 1, Color::FromRgba32(0x1E, 0x6B, 0x3A)},
        {"tinted, turned", {0, 0}, {61, 91}, 90, 1, Color::FromRgba32(0xD4, 0xA7, 0x00)},
        {"translucent, turned", {0, 0}, {61, 91}, 180, 1, Color(1, 1, 1, 0.4f)},
        {"past the left edge", {-kWidth / 2.0f + 10, 0}, {61, 91}},
        {"past the right edge, turned", {kWidth / 2.0f - 17, 30}, {61, 91}, 90},
        {"past the top edge, translucent", {40, kHeight / 2.0f - 20}, {61, 91}, 0, 1, Color(1, 1, 1, 0.7f)},
        {"past the bottom edge, a half turn", {-60, -kHeight / 2.0f + 25}, {61, 91}, 180},
        {"cut by a mask", {-15, 12}, {61, 91}, 0, 1, Color::White(), true},
        {"cut by a mask, turned", {18, -9}, {61, 91}, 270, 1, Color::White(), true},
        {"an opaque panel cut by a mask", {10, 10}, {90, 60}, 0, 1, Color::FromRgba32(0x20, 0x30, 0x90), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen;
        Scene& scene = screen.Main();
        GameObject* canvas = screen.CanvasObject();
        Place(scene, canvas, "Background", {0, 0}, {kWidth, kHeight})->SetSprite(Noise("background", kWidth, kHeight, 11));
        GameObject* parent = canvas;
        if (c.masked) {
            parent = scene.CreateObject("Mask", canvas);
            parent->Transform().SetSizeDelta({70, 50});
            parent->Transform().SetAnchoredPosition({5, -3});
            parent->AddComponent<RectMask2D>();
        }
        Image* image = Place(scene, parent, "Item", c.position, c.size);
        image->Transform()->SetLocalRotation(Quaternion::Euler(0, 0, c.turn));
        image->Transform()->SetLocalScale({c.mirror, 1, 1});
        if (!c.panel) image->SetSprite(CardPicture("card", 61, 91, 12));
        image->SetColor(c.color);

        render::SoftwareSurface direct(kWidth, kHeight), sdl(kWidth, kHeight);
        render::SceneRenderer fast(direct.Renderer(), direct.Surface()), plain(sdl.Renderer());
        for (int frame = 0; frame < 2; ++frame) {  // the second frame draws from the caches
            direct.Clear(Color::Black());
            sdl.Clear(Color::Black());
            fast.Render(scene, kWidth, kHeight);
            plain.Render(scene, kWidth, kHeight);
            EXPECT_EQ(DifferingBytes(direct, sdl), 0) << "frame " << frame;
        }
    }
}

// A clear left to the renderer is left out where an opaque fill covers the whole surface, and done where
// nothing does: over a surface of leftover noise the frame is the cleared one SDL draws, case by case.
TEST(SoftwareBlendTest, AClearLeftToTheRendererIsSkippedOnlyWhereAFillCoversEverything) {
    struct Case {
        const char* name;
        bool panelFirst;  // a translucent panel and a picture drawn before the felt
        Vector2 feltSize;
        Color felt;
        bool masked;
    };
    const Color green = Color::FromRgba32(0x17, 0x55, 0x2E);
    const Case cases[] = {
        {"the felt covers everything", false, {kWidth, kHeight}, green, false},
        {"the felt covers everything after a panel and a picture", true, {kWidth, kHeight}, green, false},
        {"the felt leaves a strip", false, {kWidth - 2, kHeight}, green, false},
        {"the felt is translucent", false, {kWidth, kHeight}, Color(0.1f, 0.4f, 0.2f, 0.9f), false},
        {"the felt is in a mask", false, {kWidth, kHeight}, green, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen;
        Scene& scene = screen.Main();
        GameObject* canvas = screen.CanvasObject();
        if (c.panelFirst) {
            Place(scene, canvas, "Panel", {-40, 10}, {120, 90})->SetColor(Color(0.9f, 0.2f, 0.2f, 0.5f));
            Place(scene, canvas, "Picture", {50, -20}, {61, 91})->SetSprite(CardPicture("card", 61, 91, 3));
        }
        GameObject* parent = canvas;
        if (c.masked) {
            parent = scene.CreateObject("Mask", canvas);
            parent->Transform().SetSizeDelta({kWidth - 10, kHeight});
            parent->AddComponent<RectMask2D>();
        }
        Place(scene, parent, "Felt", {0, 0}, c.feltSize)->SetColor(c.felt);
        Place(scene, canvas, "Card", {10, 5}, {61, 91})->SetSprite(CardPicture("card", 61, 91, 4));

        render::SoftwareSurface direct(kWidth, kHeight), sdl(kWidth, kHeight);
        render::SceneRenderer fast(direct.Renderer(), direct.Surface()), plain(sdl.Renderer());
        for (int frame = 0; frame < 2; ++frame) {
            std::mt19937 random(static_cast<uint32_t>(frame + 1));  // what the last frame left
            auto* pixels = static_cast<uint8_t*>(direct.Surface()->pixels);
            for (int i = 0; i < direct.Surface()->pitch * kHeight; ++i) pixels[i] = static_cast<uint8_t>(random());
            fast.ClearFirst(Color(0.2f, 0.4f, 0.6f, 1));
            fast.Render(scene, kWidth, kHeight);
            SDL_SetRenderDrawColor(sdl.Renderer(), 0x33, 0x66, 0x99, 0xFF);
            SDL_RenderClear(sdl.Renderer());
            plain.Render(scene, kWidth, kHeight);
            EXPECT_EQ(DifferingBytes(direct, sdl), 0) << "frame " << frame;
        }
    }
}

}  // namespace
