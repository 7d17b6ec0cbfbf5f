// Whole bot decisions. Card decisions of the card-play search over four positions that all have a real
// choice (the opening lead, a lead in mid-deal, a follow, an end game), each reported on its own, at the
// performance presets (35x350, 50x500, 75x750) and at its default 100x1000, with verbose logging off and on
// (on: the sampler's lines, the pre-search blocks and the analysis text, as the bot front writes them); the
// parallel decision at 1, 2, 4 and 8 threads; and bid decisions for a hand in which every suit is strong
// enough to be searched, on one core and with the suits in parallel. The Targets benchmarks time one core
// and eight threads in alternation and report both with their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "platform/core/thread_pool.h"
#include "support/played_position.h"

namespace {

using mcts_kelvo_core::Card;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::GameState;
using MCTS2_Standalone::InformationSet::InformationSetManager;
using namespace MCTS2_Standalone::SimpleMCTS;
using Clock = std::chrono::steady_clock;

kelvo_game_logic::Deck ToGame(const Deck& deck) {
    kelvo_game_logic::Deck result;
    for (const Card& card : deck) result.AddCard(kelvo_game_logic::Card(card.CardValue(), card.CardColor()));
    return result;
}

using Position = kelvo_bench::PlayedPosition;

// The first seeded deal from `seed` on whose position after `moves` cards the seat to move has at least
// two legal cards.
std::unique_ptr<Position> WithChoice(uint64_t seed, int moves) {
    for (;; ++seed) {
        auto position = kelvo_bench::MakePlayedPosition(seed, moves);
        const GameState& state = *position->State;
        const Deck legal = GameState::GetPossibleMoves(*state.PlayerDecks[static_cast<std::size_t>(state.CurrentPlayer)],
                                                       state.PlayedCards->GetCards(), state.PartFire());
        if (legal.Count() >= 2) return position;
    }
}

// The opening lead, a lead after four tricks, the third card of the sixth trick, a lead with three cards
// left in each hand.
const std::vector<std::unique_ptr<Position>>& Positions() {
    static const std::vector<std::unique_ptr<Position>> positions = [] {
        std::vector<std::unique_ptr<Position>> list;
        list.push_back(WithChoice(20240607, 0));
        list.push_back(WithChoice(31337, 16));
        list.push_back(WithChoice(777, 22));
        list.push_back(WithChoice(4242, 28));
        return list;
    }();
    return positions;
}

std::shared_ptr<SimpleISMCTSConfig> CardConfig(int deals, int iterations, int threads) {
    auto config = SimpleISMCTSConfig::Create();
    config->DeterminizationCount = deals;
    config->IterationsPerDeterminization = iterations;
    config->EnableParallel = threads > 1;
    config->MaxDegreeOfParallelism = threads;
    return config;
}

Card Decide(SimpleISMCTSEngine& engine, Position& position) {
    SingingChoice singing;
    std::vector<ISMCTSMoveStat> stats;
    std::vector<SharedGameState> used;
    int unique = 0;
    return engine.RunPlainISMCTS(*position.State, position.Info, position.Perspective, singing, stats, used, unique);
}

// range(0) position, range(1) deals, range(2) iterations per deal, range(3) 1 for verbose logging.
void BM_CardDecision(benchmark::State& bench) {
    kelvo::platform::Log::SetEcho(false);
    auto config = CardConfig(static_cast<int>(bench.range(1)), static_cast<int>(bench.range(2)), 1);
    const bool verbose = bench.range(3) == 1;
    config->Verbose = verbose;
    SimpleISMCTSEngine engine(config, verbose);
    Position& position = *Positions()[static_cast<std::size_t>(bench.range(0))];
    const GameState& state = *position.State;
    for (auto _ : bench) {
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
    ->ArgNames({"position", "deals", "iters", "verbose"})
    ->Args({0, 75, 750, 0})
    ->Args({1, 75, 750, 0})
    ->Args({2, 75, 750, 0})
    ->Args({3, 75, 750, 0})
    ->Args({0, 35, 350, 0})
    ->Args({0, 35, 350, 1})
    ->Args({0, 50, 500, 0})
    ->Args({0, 75, 750, 1})
    ->Args({0, 100, 1000, 0})
    ->Args({0, 100, 1000, 1})
    ->Unit(benchmark::kMillisecond);

// The four positions in turn at 75x750 with the parallel switch on, on a pool of range(0) threads (the
// calling thread among them); 1 is the switch off.
void BM_CardDecisionThreads(benchmark::State& bench) {
    kelvo::platform::Log::SetEcho(false);
    const int threads = static_cast<int>(bench.range(0));
    kelvo::platform::ThreadPool pool(static_cast<unsigned>(threads));
    SimpleISMCTSEngine engine(CardConfig(75, 750, threads), false);
    engine.SetTaskRunner(&pool);
    std::size_t next = 0;
    for (auto _ : bench) benchmark::DoNotOptimize(Decide(engine, *Positions()[next++ % Positions().size()]));
}
BENCHMARK(BM_CardDecisionThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per step: each position decided on one core and on eight threads, timed apart. The aims: one core within
// 60 ms, eight threads at least five times faster (within 15 ms).
void BM_CardDecisionTargets(benchmark::State& bench) {
    kelvo::platform::Log::SetEcho(false);
    kelvo::platform::ThreadPool pool(8);
    SimpleISMCTSEngine one(CardConfig(75, 750, 1), false);
    SimpleISMCTSEngine eight(CardConfig(75, 750, 8), false);
    eight.SetTaskRunner(&pool);
    double oneSeconds = 0;
    double eightSeconds = 0;
    int decisions = 0;
    for (auto _ : bench) {
        for (const auto& position : Positions()) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(Decide(one, *position));
            const auto middle = Clock::now();
            benchmark::DoNotOptimize(Decide(eight, *position));
            const auto end = Clock::now();
            oneSeconds += std::chrono::duration<double>(middle - start).count();
            eightSeconds += std::chrono::duration<double>(end - middle).count();
            ++decisions;
        }
    }
    bench.counters["one_core_ms"] = oneSeconds * 1000 / decisions;
    bench.counters["eight_threads_ms"] = eightSeconds * 1000 / decisions;
    bench.counters["speedup"] = oneSeconds / eightSeconds;
}
BENCHMARK(BM_CardDecisionTargets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A bidding position in which every suit holds its 1 and 3 (colour power 50 or more), so all four are
// searched.
struct BidPosition {
    std::shared_ptr<mcts_kelvo_core::GameContext> Context = std::make_shared<mcts_kelvo_core::GameContext>();
    GameState State{Context};
    InformationSetManager Info;

    BidPosition() {
        const Deck mine = Deck::FromCardNames({"1O", "3O", "12O", "1C", "3C", "1E", "3E", "1B", "3B", "12C"});
        std::vector<Card> rest;
        for (const Card& card : Deck::CreateNewDeck()) {
            if (!mine.Contains(card)) rest.push_back(card);
        }
        Context->EngagedPlayer = -1;
        Context->GamePhase = 2;
        Context->PartFirstPlayer = 1;
        std::vector<kelvo_game_logic::Deck> hands;
        State.PlayerDecks[0]->AddCards(mine.GetCards());
        for (std::size_t seat = 1; seat < 4; ++seat) {
            for (std::size_t i = 0; i < 10; ++i) State.PlayerDecks[seat]->AddCard(rest[(seat - 1) * 10 + i]);
        }
        for (std::size_t seat = 0; seat < 4; ++seat) hands.push_back(ToGame(*State.PlayerDecks[seat]));
        kelvo_game_logic::GameData::ResetContext();
        Info.Initialize(hands);
    }
};

std::vector<std::string> Offered() {
    std::vector<std::string> offered{"Pass", "As"};
    for (int level = 80; level <= 210; level += 10) offered.push_back("Buy " + std::to_string(level));
    return offered;
}

std::shared_ptr<kelvo_ai::ISMCTSEngagementConfig> BidConfig(int deals, int iterations, bool verbose, int threads) {
    auto config = kelvo_ai::ISMCTSEngagementConfig::Create();
    config->DeterminizationCount = deals;
    config->IterationsPerDeterminization = iterations;
    config->Verbose = verbose;
    config->EnableParallel = threads > 1;
    config->MaxDegreeOfParallelism = threads;
    return config;
}

// range(0) deals, range(1) iterations, range(2) 1 for verbose logging, range(3) threads (1: switch off).
void BM_BidDecision(benchmark::State& bench) {
    kelvo::platform::Log::SetEcho(false);
    const int threads = static_cast<int>(bench.range(3));
    auto config = BidConfig(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)), bench.range(2) == 1, threads);
    kelvo::platform::ThreadPool pool(static_cast<unsigned>(threads));
    kelvo_ai::ISMCTSEngagementEngine engine(config);
    engine.SetEnableVerboseLogging(config->Verbose);
    engine.SetTaskRunner(&pool);
    BidPosition position;
    const std::vector<std::string> offered = Offered();
    for (auto _ : bench) {
        const auto decision = engine.DecideEngagement(position.State, 0, offered, -1, 0, &position.Info);
        benchmark::DoNotOptimize(decision.Move.data());
    }
}

BENCHMARK(BM_BidDecision)
    ->ArgNames({"deals", "iters", "verbose", "threads"})
    ->Args({35, 350, 0, 1})
    ->Args({35, 350, 1, 1})
    ->Args({75, 750, 0, 1})
    ->Args({75, 750, 0, 8})
    ->Args({100, 1000, 0, 1})
    ->Args({100, 1000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Per step: the bid at 75x750 on one core and with the suits on eight threads, timed apart. The aims: one
// core within 300 ms, eight threads within 100 ms.
void BM_BidDecisionTargets(benchmark::State& bench) {
    kelvo::platform::Log::SetEcho(false);
    kelvo::platform::ThreadPool pool(8);
    kelvo_ai::ISMCTSEngagementEngine one(BidConfig(75, 750, false, 1));
    kelvo_ai::ISMCTSEngagementEngine eight(BidConfig(75, 750, false, 8));
    eight.SetTaskRunner(&pool);
    BidPosition position;
    const std::vector<std::string> offered = Offered();
    double oneSeconds = 0;
    double eightSeconds = 0;
    for (auto _ : bench) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(one.DecideEngagement(position.State, 0, offered, -1, 0, &position.Info).Move.data());
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(eight.DecideEngagement(position.State, 0, offered, -1, 0, &position.Info).Move.data());
        const auto end = Clock::now();
        oneSeconds += std::chrono::duration<double>(middle - start).count();
        eightSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double steps = static_cast<double>(bench.iterations());
    bench.counters["one_core_ms"] = oneSeconds * 1000 / steps;
    bench.counters["eight_threads_ms"] = eightSeconds * 1000 / steps;
    bench.counters["speedup"] = oneSeconds / eightSeconds;
}
BENCHMARK(BM_BidDecisionTargets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
