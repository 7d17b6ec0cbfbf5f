// The hand sampler on fixed positions: deals sampled per second by the batch path (the one the searches use,
// 35 and 75 deals a decision) and by the sequential path, and the heap allocations per deal, counted by the
// replaced operator new below. Positions: the first card of a deal, the middle of a deal and an end game,
// reached by seeded legal play with the information set fed every card.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "bot/game_context.h"
#include "bot/game_state.h"
#include "bot/information_set_manager.h"
#include "bot/search/hand_determinizer.h"
#include "game_model/game_data.h"
#include "platform/core/random.h"

namespace {
std::atomic<long long> allocations{0};
}

// Kept out of line: inlined into a caller, GCC takes the malloc/free pair for a mismatched new/delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using mcts_kelvo_core::Card;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::GameState;
using MCTS2_Standalone::Core::ISMCTS::HandDeterminizer;
using MCTS2_Standalone::Core::ISMCTS::SamplingStrategy;
using MCTS2_Standalone::InformationSet::InformationSetManager;

kelvo_game_logic::Deck ToGame(const Deck& deck) {
    kelvo_game_logic::Deck result;
    for (const Card& card : deck) result.AddCard(kelvo_game_logic::Card(card.CardValue(), card.CardColor()));
    return result;
}

struct Position {
    std::unique_ptr<GameState> State;
    InformationSetManager Info;
    int Perspective = 0;
};

// A seeded deal with the given number of cards already played, legal moves only, the seat to move deciding.
std::unique_ptr<Position> MakePosition(uint64_t seed, int moves) {
    auto position = std::make_unique<Position>();
    kelvo::platform::Random random(seed);
    std::vector<Card> cards = Deck::CreateNewDeck().GetCards();
    for (int i = static_cast<int>(cards.size()) - 1; i > 0; --i) std::swap(cards[static_cast<std::size_t>(i)], cards[static_cast<std::size_t>(random.Next(i + 1))]);
    auto context = std::make_shared<mcts_kelvo_core::GameContext>();
    context->PartFire = 'C';
    context->PartValue = 100;
    context->EngagedPlayer = 1;
    position->State = std::make_unique<GameState>(context);
    GameState& state = *position->State;
    std::vector<kelvo_game_logic::Deck> hands;
    for (int seat = 0; seat < 4; ++seat) {
        for (int i = 0; i < 10; ++i) state.PlayerDecks[static_cast<std::size_t>(seat)]->AddCard(cards[static_cast<std::size_t>(seat * 10 + i)]);
        hands.push_back(ToGame(*state.PlayerDecks[static_cast<std::size_t>(seat)]));
    }
    kelvo_game_logic::GameData::PartFire() = 'C';
    kelvo_game_logic::GameData::EngagedPlayer() = 2;
    kelvo_game_logic::GameData::GamePhase() = 3;
    position->Info.Initialize(hands);
    position->Info.UpdateAfterBid(2, 1);
    position->Info.UpdateAfterFirstPass(3, 2);
    for (int i = 0; i < moves; ++i) {
        const Deck legal = GameState::GetPossibleMoves(*state.PlayerDecks[static_cast<std::size_t>(state.CurrentPlayer)],
                                                       state.PlayedCards->GetCards(), state.PartFire());
        const Card card = legal.GetCardAt(random.Next(legal.Count()));
        const int mover = state.CurrentPlayer;
        state.ApplyMove(card);
        position->Info.UpdateAfterCardPlayed(mover + 1, kelvo_game_logic::Card(card.CardValue(), card.CardColor()),
                                             ToGame(*state.PlayedCards).GetCards(), 'C');
        if (state.PlayedCards->Count() == 4) {
            state.PlayedCards->Clear();
            state.CurrentPlayer = *state.LastTrickWinner;
            state.TrickStartPlayer = *state.LastTrickWinner;
        } else {
            state.AdvanceCurrentPlayer();
        }
    }
    position->Perspective = state.CurrentPlayer;
    return position;
}

// range(0): cards already played (0, 16, 32); range(1): deals per call; range(2): 1 batch, 0 sequential.
void BM_SampleDeals(benchmark::State& bench) {
    const auto position = MakePosition(20240607, static_cast<int>(bench.range(0)));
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
        const long long before = allocations.load(std::memory_order_relaxed);
        auto result = sampler.GenerateUniqueDeterminizations(*position->State, position->Info, position->Perspective, deals,
                                                             std::nullopt, SamplingStrategy::Uniform, false, nullptr);
        benchmark::DoNotOptimize(result.Determinizations.data());
        sampled += result.ActualCount;
        bench.PauseTiming();
        allocated += allocations.load(std::memory_order_relaxed) - before;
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
