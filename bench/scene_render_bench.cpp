// Time to draw a table-sized scene (50 card images, 20 texts) on the 1920 x 1080 software surface,
// with and without the per-frame layout pass; the same frame through the window (its default renderer
// and its software one, on SDL's offscreen driver unless SDL_VIDEODRIVER names another); and the frame
// rate that the paced window loop holds on the real clock.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/render/scene_renderer.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/window/desktop_window.h"
#include "platform/window/pacing_clock.h"
#include "platform/window/window_frame_loop.h"
#include "platform/window/window_render_stage.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;

namespace {

struct TableScene {
    TableScene() {
        host.Application().SetScreenSize(1920, 1080);
        GameObject* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* felt = scene.CreateObject("Felt", canvas);
        felt->Transform().SetAnchors({0, 0}, {1, 1});
        felt->Transform().SetSizeDelta({0, 0});
        felt->AddComponent<Image>()->SetColor(Color::FromRgba32(0x1E, 0x6B, 0x3A));
        const char* suits = "OCEB";
        const int values[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12};
        // Four hands of ten in row groups, ten more cards turned in the middle: 49 cards and the felt.
        for (int seat = 0; seat < 4; ++seat) {
            GameObject* hand = scene.CreateObject("Hand" + std::to_string(seat), canvas);
            hand->Transform().SetSizeDelta({900, 143});
            hand->Transform().SetAnchoredPosition({0, -420.0f + 280.0f * static_cast<float>(seat)});
            auto* row = hand->AddComponent<HorizontalLayoutGroup>();
            row->SetSpacing(-14);
            row->SetChildAlignment(TextAnchor::MiddleCenter);
            row->SetChildForceExpandWidth(false);
            row->SetChildForceExpandHeight(false);
            for (int v : values) {
                std::string name = std::to_string(v) + suits[seat];
                GameObject* card = scene.CreateObject(name, hand);
                card->Transform().SetSizeDelta({95.385f, 143});
                card->AddComponent<Image>()->SetSprite(Resources::LoadSprite("Sprites/" + name));
            }
        }
        for (int i = 0; i < 9; ++i) {
            GameObject* card = scene.CreateObject("Trick" + std::to_string(i), canvas);
            card->Transform().SetSizeDelta({95.385f, 143});
            card->Transform().SetAnchoredPosition({-400.0f + 100.0f * static_cast<float>(i), 0});
            card->Transform().SetLocalRotation(Quaternion::Euler(0, 0, 10.0f * static_cast<float>(i) - 40));
            card->AddComponent<Image>()->SetSprite(Resources::LoadSprite("Sprites/CardsBack"));
        }
        for (int i = 0; i < 20; ++i) {
            GameObject* label = scene.CreateObject("Label" + std::to_string(i), canvas);
            label->Transform().SetSizeDelta({300, 40});
            label->Transform().SetAnchoredPosition({-800.0f + 850.0f * static_cast<float>(i % 2), -500.0f + 50.0f * static_cast<float>(i / 2)});
            auto* text = label->AddComponent<Text>();
            text->SetFontSize(26);
            text->SetText(i % 3 == 0 ? "Guest" + std::to_string(i) + " <color=#D4A700>120</color>" : "Score " + std::to_string(i * 10));
        }
    }
    EngineHost host;
    Scene& scene = host.MainScene();
};

void BM_DrawTableScene(benchmark::State& state) {
    TableScene table;
    render::SoftwareSurface surface(1920, 1080);
    render::SceneRenderer renderer(surface.Renderer(), surface.Surface());
    LayoutRebuilder::RebuildScene(table.scene);
    for (auto _ : state) {
        renderer.ClearFirst(Color::Black());  // as the headless draw stage clears
        renderer.Render(table.scene, 1920, 1080);
        benchmark::DoNotOptimize(surface.PixelAt(960, 540));
    }
    state.counters["items"] = static_cast<double>(renderer.DrawnItems());
}
BENCHMARK(BM_DrawTableScene)->Unit(benchmark::kMillisecond);

void BM_LayoutAndDrawTableScene(benchmark::State& state) {
    TableScene table;
    render::SoftwareSurface surface(1920, 1080);
    render::SceneRenderer renderer(surface.Renderer(), surface.Surface());
    for (auto _ : state) {
        LayoutRebuilder::RebuildScene(table.scene);
        renderer.ClearFirst(Color::Black());  // as the headless draw stage clears
        renderer.Render(table.scene, 1920, 1080);
        benchmark::DoNotOptimize(surface.PixelAt(960, 540));
    }
}
BENCHMARK(BM_LayoutAndDrawTableScene)->Unit(benchmark::kMillisecond);

// The layout alone: the whole scene laid out (what every frame did before the layout marks), against the
// pass of a frame in which one label's text changed.
void BM_LayoutTableScene(benchmark::State& state) {
    TableScene table;
    LayoutRebuilder::RebuildSceneFully(table.scene);
    auto* label = table.scene.Find("Label0")->GetComponent<Text>();
    int score = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            LayoutRebuilder::RebuildSceneFully(table.scene);
        } else {
            label->SetText("Score " + std::to_string(++score));
            LayoutRebuilder::RebuildScene(table.scene);
        }
    }
}
BENCHMARK(BM_LayoutTableScene)->Arg(0)->Arg(1)->ArgName("one_label_changed")->Unit(benchmark::kMicrosecond);

std::unique_ptr<window::DesktopWindow> OpenWindow(bool software) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window::WindowOptions options;
    options.width = 1920;
    options.height = 1080;
    options.hidden = true;
    options.software = software;
    return std::make_unique<window::DesktopWindow>(options);
}

// One window frame: clear, draw, and present, with a pixel read back so a graphics card has finished.
void BM_WindowFrameTableScene(benchmark::State& state) {
    TableScene table;
    auto desktop = OpenWindow(state.range(0) != 0);
    render::SceneRenderer renderer(desktop->Renderer());
    LayoutRebuilder::RebuildScene(table.scene);
    uint32_t pixel = 0;
    SDL_Rect one{960, 540, 1, 1};
    for (auto _ : state) {
        // As the window's draw stage does: in software, straight into the window's pixels.
        renderer.SetTarget(desktop->SoftwareSurface());
        if (desktop->SoftwareSurface()) {
            renderer.ClearFirst(Color::Black());
        } else {
            desktop->Clear(Color::Black());
        }
        renderer.Render(table.scene, desktop->DrawableWidth(), desktop->DrawableHeight());
        SDL_RenderReadPixels(desktop->Renderer(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
        desktop->Present();
        benchmark::DoNotOptimize(pixel);
    }
    state.SetLabel(desktop->RendererName());
    state.counters["items"] = static_cast<double>(renderer.DrawnItems());
}
BENCHMARK(BM_WindowFrameTableScene)->Arg(0)->Arg(1)->ArgName("software")->Unit(benchmark::kMillisecond);

// 300 frames of the real loop (events, layout, draw, present) paced to 30 a second by the steady clock.
void BM_PacedWindowLoop(benchmark::State& state) {
    constexpr int frames = 300;
    for (auto _ : state) {
        TableScene table;
        ui::UiSystem ui(table.host);
        auto desktop = OpenWindow(false);
        window::WindowRenderStage draw(*desktop);
        table.host.AddStage(EngineHost::Stage::Draw, &draw);
        table.host.Application().SetTargetFrameRate(30);
        window::SteadyPacingClock clock;
        window::WindowFrameLoop loop(table.host, *desktop, clock);
        double start = clock.Now();
        loop.Run(frames);
        double seconds = clock.Now() - start;
        table.host.RemoveStage(&draw);
        state.counters["fps"] = frames / seconds;
        state.counters["frames"] = frames;
        state.SetLabel(desktop->RendererName());
    }
}
BENCHMARK(BM_PacedWindowLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
