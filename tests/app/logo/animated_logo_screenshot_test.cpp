/*
 * Runs each logo style in its own headless engine and checks the picture by sampling pixels of a
 * software surface. The logo is built under an inactive title, given a seeded random source and
 * then activated, which starts the animation. Two runs of engine time follow, and the samples
 * taken after each must show enough art and differ from one another. The last frame of each style
 * is saved as a PNG in the test output directory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/logo/animated_logo.h"
#include "platform/core/random.h"
#include "platform/host/engine_host.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/software_surface.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace kelvo_ui::testing {
namespace {

namespace host = kelvo::platform::host;
namespace render = kelvo::platform::render;
using Type = LogoAnimationType;

constexpr int Width = 480;
constexpr int Height = 320;
// The pixel checks below repeat these three channel values as literals, so a change here has to be
// made there too.
const host::Color Background = host::Color::FromRgba32(0x20, 0x24, 0x30);

// The app's own art, drawn headless: every style shows pictures in its area, moves them over time and
// leaves the rest of the screen alone. Each frame is saved for people to look at.
TEST(AnimatedLogoScreenshotTest, EveryStyleDrawsTheArtInItsAreaAndMovesIt) {
    for (Type style : {Type::RotatingCube, Type::CardCarousel, Type::CardFlipShuffle, Type::FloatingOrbit, Type::SlotMachine,
                       Type::MorphingParticles}) {
        SCOPED_TRACE(ToString(style));
        kelvo::platform::Resources::Reset();
        host::EngineHost engine;
        engine.Application().SetScreenSize(Width, Height);
        host::Scene& scene = engine.MainScene();
        kelvo::platform::ui::UiSystem ui{engine};
        render::SoftwareSurface surface{Width, Height};
        render::SurfaceRenderStage draw{surface, nullptr, Background};
        engine.AddStage(host::EngineHost::Stage::Draw, &draw);
        host::GameObject* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<kelvo::platform::ui::Canvas>();
        host::GameObject* title = scene.CreateObject("TitleItems", canvas);
        // The title stays inactive until the random source is set, so the animation starts with
        // seed 11 and draws the same numbers in each run.
        title->SetActive(false);
        AnimatedLogo logo = AnimatedLogo::Build(scene, title, {360, 240}, style);
        logo.controller->SetRandom(std::make_shared<kelvo::platform::Random>(11));
        title->SetActive(true);
        ASSERT_TRUE(logo.controller->IsAnimating());

        // Counts over a grid of every second pixel both ways, 240 x 160 = 38400 samples. A sample
        // counts when its channel differences from the background add up to more than 24, so a
        // shift of 8 in each channel is still ignored.
        auto drawn = [&] {
            int count = 0;
            for (int y = 0; y < Height; y += 2) {
                for (int x = 0; x < Width; x += 2) {
                    auto p = surface.PixelAt(x, y);
                    if (std::abs(p.r - 0x20) + std::abs(p.g - 0x24) + std::abs(p.b - 0x30) > 24) ++count;
                }
            }
            return count;
        };
        auto corner = [&] {
            auto p = surface.PixelAt(4, 4);
            return std::abs(p.r - 0x20) + std::abs(p.g - 0x24) + std::abs(p.b - 0x30);
        };
        // Folds the sampled colours into one number, in order, so a picture that moves gives a
        // different value even when its colours stay the same. The unsigned multiplication wraps,
        // which is well defined.
        auto signature = [&] {
            uint64_t h = 1469598103934665603ull;
            for (int y = 0; y < Height; y += 2) {
                for (int x = 0; x < Width; x += 2) {
                    auto p = surface.PixelAt(x, y);
                    h = (h ^ static_cast<uint64_t>(p.r << 16 | p.g << 8 | p.b)) * 1099511628211ull;
                }
            }
            return h;
        };
        engine.RunFor(0.5);
        const uint64_t first = signature();
        EXPECT_GT(drawn(), 200) << "the art shows";
        EXPECT_LE(corner(), 3) << "outside the logo's area the screen is untouched";
        engine.RunFor(3.3);
        EXPECT_GT(drawn(), 100);
        EXPECT_NE(first, signature()) << "it moves";
        std::filesystem::create_directories(KELVO_TEST_OUTPUT_DIR);
        // A failed save ends the whole test, so the styles after it are not run; the expectations
        // above let the loop go on.
        ASSERT_TRUE(surface.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / ("logo_" + ToString(style) + ".png")));
    }
}

}  // namespace
}  // namespace kelvo_ui::testing
