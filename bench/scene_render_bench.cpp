// Time to draw a table-sized scene (50 card images, 20 texts) on the 1920 x 1080 software surface,
// with and without the per-frame layout pass.
#include <benchmark/benchmark.h>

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
            row->spacing = -14;
            row->childAlignment = TextAnchor::MiddleCenter;
            row->childForceExpandWidth = row->childForceExpandHeight = false;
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
    render::SceneRenderer renderer(surface.Renderer());
    LayoutRebuilder::RebuildScene(table.scene);
    for (auto _ : state) {
        surface.Clear(Color::Black());
        renderer.Render(table.scene, 1920, 1080);
        benchmark::DoNotOptimize(surface.PixelAt(960, 540));
    }
    state.counters["items"] = static_cast<double>(renderer.DrawnItems());
}
BENCHMARK(BM_DrawTableScene)->Unit(benchmark::kMillisecond);

void BM_LayoutAndDrawTableScene(benchmark::State& state) {
    TableScene table;
    render::SoftwareSurface surface(1920, 1080);
    render::SceneRenderer renderer(surface.Renderer());
    for (auto _ : state) {
        LayoutRebuilder::RebuildScene(table.scene);
        surface.Clear(Color::Black());
        renderer.Render(table.scene, 1920, 1080);
        benchmark::DoNotOptimize(surface.PixelAt(960, 540));
    }
}
BENCHMARK(BM_LayoutAndDrawTableScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
