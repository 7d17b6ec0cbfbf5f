// Whole bot decisions: milliseconds per card decision of the card-play search at the performance presets
// (35x350, 50x500, 75x750) and at its default 100x1000, over a handful of fixed positions, deals searched
// one after another, with verbose logging off and on (on: the sampler's lines, the pre-search blocks and the
// analysis text, as the bot front writes them); and milliseconds per bid decision for a hand in which every
// suit is strong enough to be searched.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot/model/game_context.h"
#include "bot/model/game_state.h"
#include "bot/infoset/information_set_manager.h"
#include "bot/infoset/ismcts_entry_context.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/search/ismcts_analysis_context.h"
#include "bot/search/ismcts_engagement_engine.h"
#include "bot/search/simple_ismcts_engine.h"
#include "game_model/game_data.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "support/played_position.h"

namespace {

using mcts_kelvo_core::Card;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::GameState;
using MCTS2_Standalone::InformationSet::InformationSetManager;
using namespace MCTS2_Standalone::SimpleMCTS;

kelvo_game_logic::Deck ToGame(const Deck& deck) {
    kelvo_game_logic::Deck result;
    for (const Card& card : deck) result.AddCard(kelvo_game_logic::Card(card.CardValue(), card.CardColor()));
    return result;
}

using Position = kelvo_bench::PlayedPosition;

// Positions with a real choice: the opening lead, and cards 9, 18 and 26 of a deal.
const std::vector<std::unique_ptr<Position>>& Positions() {
    static const std::vector<std::unique_ptr<Position>> positions = [] {
        std::vector<std::unique_ptr<Position>> list;
        list.push_back(kelvo_bench::MakePlayedPosition(20240607, 0));
        list.push_back(kelvo_bench::MakePlayedPosition(31337, 9));
        list.push_back(kelvo_bench::MakePlayedPosition(777, 18));
        list.push_back(kelvo_bench::MakePlayedPosition(4242, 26));
        return list;
    }();
    return positions;
}

// range(0) deals, range(1) iterations per deal, range(2) 1 for verbose logging.
void BM_CardDecision(benchmark::State& bench) {
    kelvo::platform::Log::SetEcho(false);
    auto config = SimpleISMCTSConfig::Create();
    config->DeterminizationCount = static_cast<int>(bench.range(0));
    config->IterationsPerDeterminization = static_cast<int>(bench.range(1));
    const bool verbose = bench.range(2) == 1;
    config->Verbose = verbose;
    SimpleISMCTSEngine engine(config, verbose);
    const auto& positions = Positions();
    std::size_t next = 0;
    for (auto _ : bench) {
        Position& position = *positions[next++ % positions.size()];
        const GameState& state = *position.State;
        if (verbose) {
            kelvo::platform::Log::Info("[Pre-ISMCTS LOG 1] Information Set\n" +
                                       SimpleISMCTSEngine::FormatInformationSet(position.Info, position.Perspective, true));
            const auto entry = kelvo_ai::ISMCTSEntryContext::Create(state, &position.Info, position.Perspective, "CardPlay", nullptr);
            kelvo::platform::Log::Info("[Pre-ISMCTS LOG 2]\n" + entry.ToLogString());
            kelvo::platform::Log::Info("[Pre-ISMCTS LOG 3]\n" + entry.ToLogStringWithPerspective(
                                                                    kelvo_ai::MCTSPerspectiveContext::Create(state, position.Perspective)));
        }
        SingingChoice singing;
        std::vector<ISMCTSMoveStat> stats;
        std::vector<SharedGameState> used;
        int unique = 0;
        const Card card = engine.RunPlainISMCTS(state, position.Info, position.Perspective, singing, stats, used, unique);
        if (verbose && !stats.empty()) {
            const bool attacking = position.Perspective % 2 == state.EngagedPlayer() % 2;
            const auto safety = engine.ComputeSafetyInfoForDisplay(stats, state, position.Info, position.Perspective, attacking);
            ISMCTSAnalysisContext context = ISMCTSAnalysisContext::Create(state, &position.Info, position.Perspective, config,
                                                                          stats, safety, card, singing, used, true, unique);
            kelvo::platform::Log::Info(SimpleISMCTSEngine::FormatISMCTSAnalysis(context));
        }
        benchmark::DoNotOptimize(card);
    }
}

BENCHMARK(BM_CardDecision)
    ->ArgNames({"deals", "iters", "verbose"})
    ->Args({35, 350, 0})
    ->Args({35, 350, 1})
    ->Args({50, 500, 0})
    ->Args({50, 500, 1})
    ->Args({75, 750, 0})
    ->Args({75, 750, 1})
    ->Args({100, 1000, 0})
    ->Args({100, 1000, 1})
    ->Unit(benchmark::kMillisecond);

// Every suit holds its 1 and 3 (colour power 50 or more), so all four are searched.
void BM_BidDecision(benchmark::State& bench) {
    kelvo::platform::Log::SetEcho(false);
    auto config = kelvo_ai::ISMCTSEngagementConfig::Create();
    config->DeterminizationCount = static_cast<int>(bench.range(0));
    config->IterationsPerDeterminization = static_cast<int>(bench.range(1));
    config->Verbose = bench.range(2) == 1;
    kelvo_ai::ISMCTSEngagementEngine engine(config);
    engine.SetEnableVerboseLogging(config->Verbose);

    const Deck mine = Deck::FromCardNames({"1O", "3O", "12O", "1C", "3C", "1E", "3E", "1B", "3B", "12C"});
    std::vector<Card> rest;
    for (const Card& card : Deck::CreateNewDeck()) {
        if (!mine.Contains(card)) rest.push_back(card);
    }
    auto context = std::make_shared<mcts_kelvo_core::GameContext>();
    context->EngagedPlayer = -1;
    context->GamePhase = 2;
    context->PartFirstPlayer = 1;
    GameState state(context);
    std::vector<kelvo_game_logic::Deck> hands;
    state.PlayerDecks[0]->AddCards(mine.GetCards());
    for (std::size_t seat = 1; seat < 4; ++seat) {
        for (std::size_t i = 0; i < 10; ++i) state.PlayerDecks[seat]->AddCard(rest[(seat - 1) * 10 + i]);
    }
    for (std::size_t seat = 0; seat < 4; ++seat) hands.push_back(ToGame(*state.PlayerDecks[seat]));
    kelvo_game_logic::GameData::ResetContext();
    InformationSetManager info;
    info.Initialize(hands);
    std::vector<std::string> offered{"Pass", "As"};
    for (int level = 80; level <= 210; level += 10) offered.push_back("Buy " + std::to_string(level));
    for (auto _ : bench) {
        const auto decision = engine.DecideEngagement(state, 0, offered, -1, 0, &info);
        benchmark::DoNotOptimize(decision.Move.data());
    }
}

BENCHMARK(BM_BidDecision)
    ->ArgNames({"deals", "iters", "verbose"})
    ->Args({35, 350, 0})
    ->Args({35, 350, 1})
    ->Args({75, 750, 0})
    ->Args({100, 1000, 0})
    ->Args({100, 1000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
