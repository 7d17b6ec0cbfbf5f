// The hand sampler on fixed positions: deals sampled per second by the batch path (the one the searches use,
// 35 and 75 deals a decision) and by the sequential path, and the heap allocations per deal, counted by the
// replaced operator new of the bench support. Positions: the first card of a deal, the middle of a deal and an end game,
// reached by seeded legal play with the information set fed every card.
#include <benchmark/benchmark.h>

#include <optional>

#include "bot/search/hand_determinizer.h"
#include "support/allocation_counter.h"
#include "support/played_position.h"

namespace {

using MCTS2_Standalone::Core::ISMCTS::HandDeterminizer;
using MCTS2_Standalone::Core::ISMCTS::SamplingStrategy;

// range(0): cards already played (0, 16, 32); range(1): deals per call; range(2): 1 batch, 0 sequential.
void BM_SampleDeals(benchmark::State& bench) {
    const auto position = kelvo_bench::MakePlayedPosition(20240607, static_cast<int>(bench.range(0)));
    const int deals = static_cast<int>(bench.range(1));
    HandDeterminizer sampler(7);
    sampler.UseBatchMode = bench.range(2) == 1;
    // Warm the state pool so the steady state of a bot's decisions is measured.
    for (int i = 0; i < 3; ++i) {
        benchmark::DoNotOptimize(sampler.GenerateUniqueDeterminizations(*position->State, position->Info, position->Perspective,
                                                                        deals, std::nullopt, SamplingStrategy::Uniform, false, nullptr));
    }
    long long allocated = 0;
    long long sampled = 0;
    for (auto _ : bench) {
        const long long before = kelvo_bench::AllocationCount();
        auto result = sampler.GenerateUniqueDeterminizations(*position->State, position->Info, position->Perspective, deals,
                                                             std::nullopt, SamplingStrategy::Uniform, false, nullptr);
        benchmark::DoNotOptimize(result.Determinizations.data());
        sampled += result.ActualCount;
        bench.PauseTiming();
        allocated += kelvo_bench::AllocationCount() - before;
        result.Determinizations.clear();  // back to the pool, outside the count
        bench.ResumeTiming();
    }
    bench.counters["deals/s"] = benchmark::Counter(static_cast<double>(sampled), benchmark::Counter::kIsRate);
    bench.counters["allocs/deal"] = sampled > 0 ? static_cast<double>(allocated) / static_cast<double>(sampled) : 0.0;
}

BENCHMARK(BM_SampleDeals)
    ->ArgNames({"played", "deals", "batch"})
    ->Args({0, 35, 1})
    ->Args({16, 35, 1})
    ->Args({32, 35, 1})
    ->Args({0, 75, 1})
    ->Args({16, 75, 1})
    ->Args({0, 35, 0})
    ->Args({16, 35, 0})
    ->Args({32, 35, 0});

}  // namespace

BENCHMARK_MAIN();
