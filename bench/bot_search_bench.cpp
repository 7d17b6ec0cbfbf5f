// Speed of the bots' hot loop on one thread: playouts per second and single-deal search iterations per
// second from fixed deals, on the compact copy and on the public model, with and without a singing
// collector, and the heap allocations per search iteration (counted by the replaced operator new of the bench support).
// The yardstick is a bare random playout on bitboards (BarePlayout); BM_SearchAgainstBarePlayout times both
// in alternation on the same deals and reports the search's iterations per second as a ratio to it.
// The ratio is meant for an optimised build of its own, apart from the usual one, e.g.
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O3 -march=native -DNDEBUG"
//   cmake --build build-bench --target bench_bot_search
//   build-bench/bench/bench_bot_search --benchmark_filter=SearchAgainst --benchmark_repetitions=5
// and, for instruction counts that do not depend on the machine's load, valgrind --tool=callgrind on a build
// with -mno-avx512f added (valgrind does not decode AVX-512).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bot/model/compact_deal.h"
#include "bot/uct/compact_search.h"
#include "bot/model/deck.h"
#include "bot/model/game_context.h"
#include "bot/model/game_state.h"
#include "bot/uct/mcts_rollout_simulator.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "bot/uct/singing_aware_distribution.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "support/allocation_counter.h"
#include "support/bare_playout.h"

namespace {

using kelvo_ai::CompactDeal;
using kelvo_ai::CompactRules;
using kelvo_ai::CompactSearch;
using kelvo_ai::MCTSConfigV2;
using kelvo_ai::MCTSPerspectiveContext;
using kelvo_ai::MCTSRandomStreams;
using kelvo_ai::SimpleMCTSEngineV2;
using kelvo_ai::SingingAwareDistribution;
using mcts_kelvo_core::Card;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::GameContext;
using mcts_kelvo_core::GameState;

constexpr int DealCount = 8;
constexpr int SearchIterations = 1000;

// Full deals of ten cards per seat from a fixed shuffle; contract 110 for seat 0 so that singing happens.
std::vector<std::unique_ptr<GameState>> MakeDeals() {
    std::vector<std::unique_ptr<GameState>> deals;
    for (int d = 0; d < DealCount; ++d) {
        kelvo::platform::Random random(static_cast<uint64_t>(1000 + d));
        std::vector<Card> cards = Deck::CreateNewDeck().GetCards();
        for (int i = static_cast<int>(cards.size()) - 1; i > 0; --i) {
            std::swap(cards[static_cast<std::size_t>(i)], cards[static_cast<std::size_t>(random.Next(i + 1))]);
        }
        auto context = std::make_shared<GameContext>();
        context->PartFire = Card::PossibleColors[static_cast<std::size_t>(d % 4)];
        context->PartValue = 110;
        context->EngagedPlayer = 0;
        auto state = std::make_unique<GameState>(context);
        for (int seat = 0; seat < 4; ++seat) {
            for (int i = 0; i < 10; ++i) state->PlayerDecks[static_cast<std::size_t>(seat)]->AddCard(cards[static_cast<std::size_t>(seat * 10 + i)]);
        }
        deals.push_back(std::move(state));
    }
    return deals;
}

const std::vector<std::unique_ptr<GameState>>& Deals() {
    static const std::vector<std::unique_ptr<GameState>> deals = MakeDeals();
    return deals;
}

kelvo_bench::BarePlayout BareOf(const GameState& state) {
    kelvo_bench::BarePlayout bare{};
    for (int seat = 0; seat < 4; ++seat) {
        for (const Card& card : *state.PlayerDecks[static_cast<std::size_t>(seat)]) {
            bare.Hands[seat] |= 1ull << mcts_kelvo_core::CompactCard::IndexOf(card);
        }
    }
    bare.Trump = mcts_kelvo_core::CompactCard::SuitOf(state.PartFire());
    bare.Leader = state.CurrentPlayer;
    return bare;
}

void BM_BarePlayout(benchmark::State& bench) {
    std::vector<kelvo_bench::BarePlayout> deals;
    for (const auto& deal : Deals()) deals.push_back(BareOf(*deal));
    kelvo::platform::Random random(2);
    std::size_t d = 0;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(deals[d].Run(random));
        d = (d + 1) % DealCount;
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_BarePlayout);

// Per step: one compact search of SearchIterations iterations and as many bare playouts of the same deal,
// each timed on its own, so that both see the same load. ratio = search iterations per second over bare
// playouts per second (the aim is at least 0.7).
void BM_SearchAgainstBarePlayout(benchmark::State& bench) {
    using Clock = std::chrono::steady_clock;
    std::vector<kelvo_bench::BarePlayout> bare;
    for (const auto& deal : Deals()) bare.push_back(BareOf(*deal));
    kelvo::platform::Random singing(1);
    kelvo::platform::Random playout(2);
    kelvo::platform::Random barePlayout(3);
    SimpleMCTSEngineV2 engine;
    engine.SetRandomStreams(MCTSRandomStreams{&singing, &playout});
    MCTSConfigV2 config;
    config.Iterations = SearchIterations;
    engine.RunSearch(*Deals()[0], MCTSPerspectiveContext::Create(*Deals()[0], 0), config);
    double searchSeconds = 0;
    double bareSeconds = 0;
    int checksum = 0;
    std::size_t d = 0;
    for (auto _ : bench) {
        const GameState& deal = *Deals()[d];
        const auto start = Clock::now();
        benchmark::DoNotOptimize(engine.RunSearch(deal, MCTSPerspectiveContext::Create(deal, 0), config));
        const auto middle = Clock::now();
        for (int i = 0; i < SearchIterations; ++i) checksum += bare[d].Run(barePlayout);
        const auto end = Clock::now();
        searchSeconds += std::chrono::duration<double>(middle - start).count();
        bareSeconds += std::chrono::duration<double>(end - middle).count();
        d = (d + 1) % DealCount;
    }
    benchmark::DoNotOptimize(checksum);
    const double count = static_cast<double>(bench.iterations()) * SearchIterations;
    bench.counters["search_iter/s"] = count / searchSeconds;
    bench.counters["bare_playouts/s"] = count / bareSeconds;
    bench.counters["ratio"] = bareSeconds / searchSeconds;
}
BENCHMARK(BM_SearchAgainstBarePlayout)->Unit(benchmark::kMillisecond);

void BM_PlayoutCompact(benchmark::State& bench) {
    std::vector<CompactDeal> deals(DealCount);
    std::vector<CompactRules> rules(DealCount);
    for (int d = 0; d < DealCount; ++d) CompactDeal::TryCreate(*Deals()[static_cast<std::size_t>(d)], deals[static_cast<std::size_t>(d)], rules[static_cast<std::size_t>(d)]);
    const MCTSPerspectiveContext context = MCTSPerspectiveContext::Create(*Deals()[0], 0);
    kelvo::platform::Random singing(1);
    kelvo::platform::Random playout(2);
    std::size_t d = 0;
    const long long before = kelvo_bench::AllocationCount();
    for (auto _ : bench) {
        CompactDeal deal = deals[d];
        benchmark::DoNotOptimize(CompactSearch::Playout(deal, rules[d], context, singing, playout));
        d = (d + 1) % DealCount;
    }
    bench.SetItemsProcessed(bench.iterations());
    bench.counters["allocs/playout"] = static_cast<double>(kelvo_bench::AllocationCount() - before) / static_cast<double>(bench.iterations());
}
BENCHMARK(BM_PlayoutCompact);

void BM_PlayoutPublic(benchmark::State& bench) {
    const MCTSPerspectiveContext context = MCTSPerspectiveContext::Create(*Deals()[0], 0);
    kelvo::platform::Random singing(1);
    kelvo::platform::Random playout(2);
    const MCTSRandomStreams streams{&singing, &playout};
    std::size_t d = 0;
    const long long before = kelvo_bench::AllocationCount();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(kelvo_ai::MCTSRolloutSimulator::Simulate(*Deals()[d], context, streams));
        d = (d + 1) % DealCount;
    }
    bench.SetItemsProcessed(bench.iterations());
    bench.counters["allocs/playout"] = static_cast<double>(kelvo_bench::AllocationCount() - before) / static_cast<double>(bench.iterations());
}
BENCHMARK(BM_PlayoutPublic);

// One single-deal search of SearchIterations iterations per benchmark step; items are search iterations.
void RunSearches(benchmark::State& bench, bool compact, bool collector) {
    kelvo::platform::Random singing(1);
    kelvo::platform::Random playout(2);
    SimpleMCTSEngineV2 engine;
    engine.SetCompactPathEnabled(compact);
    engine.SetRandomStreams(MCTSRandomStreams{&singing, &playout});
    MCTSConfigV2 config;
    config.Iterations = SearchIterations;
    SingingAwareDistribution samples;
    // The bidding engine's collector takes every playout of many deals: room for them ahead.
    samples.Reserve(SearchIterations * 4096);
    std::size_t d = 0;
    // One search first, so the node arena has its room before counting.
    engine.RunSearch(*Deals()[0], MCTSPerspectiveContext::Create(*Deals()[0], 0), config, collector ? &samples : nullptr);
    const long long before = kelvo_bench::AllocationCount();
    for (auto _ : bench) {
        const GameState& deal = *Deals()[d];
        benchmark::DoNotOptimize(engine.RunSearch(deal, MCTSPerspectiveContext::Create(deal, 0), config,
                                                  collector ? &samples : nullptr));
        d = (d + 1) % DealCount;
        if (collector && samples.SampleCount() > SearchIterations * 4000) {
            bench.PauseTiming();
            samples.Reset();
            samples.AddSample(0);  // keep the count past the logged first samples
            samples.AddSample(0);
            samples.AddSample(0);
            bench.ResumeTiming();
        }
    }
    const double searchIterations = static_cast<double>(bench.iterations()) * SearchIterations;
    bench.SetItemsProcessed(static_cast<int64_t>(searchIterations));
    const double allocs = static_cast<double>(kelvo_bench::AllocationCount() - before);
    bench.counters["allocs/iteration"] = allocs / searchIterations;
    bench.counters["allocs/search"] = allocs / static_cast<double>(bench.iterations());
}

void BM_SearchCompact(benchmark::State& bench) { RunSearches(bench, true, false); }
void BM_SearchCompactWithCollector(benchmark::State& bench) { RunSearches(bench, true, true); }
void BM_SearchPublic(benchmark::State& bench) { RunSearches(bench, false, false); }
void BM_SearchPublicWithCollector(benchmark::State& bench) { RunSearches(bench, false, true); }
BENCHMARK(BM_SearchCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCompactWithCollector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPublic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPublicWithCollector)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kelvo::platform::Log::SetEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
