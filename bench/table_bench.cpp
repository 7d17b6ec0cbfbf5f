// The main thread's cost at the table screen: a drain of one trick's commands (four cards placed, the
// collection, the turn), a full redraw from the match state (DrawGameData), and a frame of a local match
// while the bots search on the thread pool. Each should stay far under a 30 fps frame (33 ms). Also the
// software renderer's frame of the dealt table (the PNG and --software path) at two window sizes.
#include <benchmark/benchmark.h>

#include <memory>

#include "bot_front/kelvo_bot.h"
#include "game_model/events/game_event_bus.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/software_surface.h"
#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/ui_system.h"
#include "table/game_table_commands.h"
#include "table/local_game_session.h"
#include "table/scene/table_scene.h"

namespace {

using kelvo_game_logic::Deck;
using kelvo_game_logic::GameData;
namespace Commands = kelvo_ui::GameTable::Commands;

struct Table {
    explicit Table(int width = 1280, int height = 720) {
        kelvo::platform::Log::SetEcho(false);
        kelvo::platform::ProcessState::ResetAll(11);
        kelvo::platform::Preferences::SetCurrent(std::make_shared<kelvo::platform::MemoryPreferenceStore>());
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo_game_logic::BotFrontLocator::SetCurrent(&kelvo_ai::KelvoBot::Front());
        kelvo_ai::KelvoBot::SetVerbose(false);
        kelvo_ai::KelvoBot::SetEngagementVerboseLogging(false);
        kelvo_ai::KelvoBot::SetInfoSetVerboseLogging(false);
        host.Application().SetScreenSize(width, height);
        host.Tick(1.0 / 30);
        manager = scene.Table();
    }
    ~Table() { kelvo::platform::ProcessState::ResetAll(11); }

    kelvo::platform::host::EngineHost host;
    kelvo::platform::ui::UiSystem ui{host};
    kelvo_ui::TableScene::TableSceneBuilder scene{host.MainScene()};
    kelvo_ui::GameManager* manager = nullptr;
};

void DealtState() {
    const Deck all = Deck::CreateNewDeck();
    std::vector<Deck> hands(4);
    for (size_t i = 0; i < all.Count(); ++i) hands[i % 4].AddCard(all[i]);
    GameData::PlayerDecks() = hands;
    GameData::GamePhase() = 3;
    GameData::PartFire() = 'O';
    GameData::PartValue() = 100;
    GameData::CurrentPlayer() = 1;
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>{"Pass", "Buy 100", "Pass", "Pass"};
}

void BM_DrainOfATrick(benchmark::State& state) {
    Table table;
    auto bus = std::make_shared<kelvo_game_logic::Infrastructure::Events::GameEventBus>();
    table.manager->AttachPresentationAdapter(bus);
    DealtState();
    const std::vector<std::string> cards{"1O", "2O", "3O", "4O"};
    for (auto _ : state) {
        std::vector<Commands::TrickCardView> trick;
        for (int i = 0; i < 4; ++i) {
            trick.push_back({i + 1, cards[static_cast<size_t>(i)]});
            table.manager->OnPresentationCommand(std::make_shared<Commands::TrickCardPlacedCommand>(
                Commands::CommandMetadata{}, i + 1, cards[static_cast<size_t>(i)], 0, Commands::MakeList(trick)));
        }
        table.manager->OnPresentationCommand(std::make_shared<Commands::TrickCollectedCommand>(
            Commands::CommandMetadata{}, 3, 0, Commands::MakeList(trick), 21));
        table.manager->OnPresentationCommand(
            std::make_shared<Commands::ActivePlayerChangedCommand>(Commands::CommandMetadata{}, 3, "TrickWon"));
        table.manager->ProcessPresentationQueue();
        table.manager->cardAnimationController->CancelAll();
    }
}
BENCHMARK(BM_DrainOfATrick)->Unit(benchmark::kMicrosecond);
// Many tricks with no frame between them: what the routines of the stopped animations leave behind must not
// make each drain slower than the last.
BENCHMARK(BM_DrainOfATrick)->Unit(benchmark::kMicrosecond)->Iterations(10000);

void BM_DrawGameData(benchmark::State& state) {
    Table table;
    DealtState();
    for (auto _ : state) table.manager->DrawGameData("bench", "bench");
}
BENCHMARK(BM_DrawGameData)->Unit(benchmark::kMicrosecond);

// Frames of a local match played by the bots (autoplay) on the process's thread pool: what the main
// thread spends per frame, with the share of frames in which a bot was searching.
void BM_FrameWhileTheBotsPlay(benchmark::State& state) {
    Table table;
    table.manager->StartGame(kelvo_ui::GameMode::Local);
    table.manager->botToggle->SetIsOn(true);
    kelvo_ai::KelvoBot::ApplyPerformanceSettings(35, 350);
    auto* session = static_cast<kelvo_ui::LocalGameSession*>(table.manager->CurrentSession());
    int searching = 0;
    int frames = 0;
    const uint64_t laidOut = kelvo::platform::ui::LayoutRebuilder::LaidOutObjects();
    for (auto _ : state) {
        table.host.Tick(1.0 / 30);
        ++frames;
        if (session->networkKelvo() && session->networkKelvo()->IsBotDecisionInFlight()) ++searching;
    }
    state.counters["searching_share"] = frames ? static_cast<double>(searching) / frames : 0;
    // The objects the layout stage went through per frame (it skips what did not change).
    state.counters["laid_out"] =
        frames ? static_cast<double>(kelvo::platform::ui::LayoutRebuilder::LaidOutObjects() - laidOut) / frames : 0;
}
BENCHMARK(BM_FrameWhileTheBotsPlay)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// One software frame of the table just dealt: the felt, the local hand face up, the three others face
// down (turned a half and quarter turns), the seat bars and the translucent panels.
void BM_DrawDealtTable(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Table table(width, height);
    table.manager->StartGame(kelvo_ui::GameMode::Local);
    for (int i = 0; i < 45; ++i) table.host.Tick(1.0 / 30);  // the deal's fan-out ends
    kelvo::platform::render::SoftwareSurface surface(width, height);
    kelvo::platform::render::SceneRenderer renderer(surface.Renderer(), surface.Surface());
    for (auto _ : state) {
        renderer.ClearFirst(kelvo::platform::host::Color::Black());  // as the headless draw stage clears
        renderer.Render(table.host.MainScene(), width, height);
        benchmark::DoNotOptimize(surface.PixelAt(width / 2, height / 2));
    }
    state.counters["items"] = static_cast<double>(renderer.DrawnItems());
}
BENCHMARK(BM_DrawDealtTable)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
