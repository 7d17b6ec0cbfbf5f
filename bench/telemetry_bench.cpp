// Speed of the telemetry's hot paths: appending a captured line from 1 and 8 threads while uploads are
// answered at once (ns per line), and writing the checkpoint text of a full round.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/log.h"
#include "telemetry/azure_api_client.h"
#include "telemetry/game_log_exporter.h"

namespace {

using kelvo_game_logic::Infrastructure::Logging::AzureApiClient;
using kelvo_game_logic::Infrastructure::Logging::RoundCheckpointDocument;
using kelvo_infrastructure::Logging::GameLogExporter;

void BM_AppendCapturedLine(benchmark::State& state) {
    // Only thread 0 sets up the shared exporter. The library holds all threads at a barrier when
    // the timed loop starts and again when it ends, so no line is logged before this block is done
    // or after the shutdown below begins.
    if (state.thread_index() == 0) {
        kelvo::platform::Log::SetEcho(false);
        GameLogExporter::Reset();
        GameLogExporter::SetPoster([](const std::string&, const std::vector<std::string>&, int) { return true; });
        GameLogExporter::Initialize(true);
    }
    // Built before the loop so that joining the text is not timed.
    const std::string message = "[Anim] card 12B slid to seat " + std::to_string(state.thread_index());
    for (auto _ : state) kelvo::platform::Log::Info(message);
    // Each thread reports its own count and the library adds them up.
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        GameLogExporter::Shutdown();
        GameLogExporter::Reset();
    }
}
// Wall time, because CPU time would leave out what the 8 threads spend blocked on each other.
BENCHMARK(BM_AppendCapturedLine)->Threads(1)->Threads(8)->UseRealTime();

RoundCheckpointDocument FullRound() {
    RoundCheckpointDocument d;
    d.GameId = d.SessionId = "0123456789abcdef0123456789abcdef";
    d.RoundId = 7;
    d.CreatedUtc = 1767268800000;
    for (int seat = 1; seat <= 4; ++seat) {
        const std::string id = "user-" + std::to_string(seat);
        // Odd seats get 0 and even seats 1 as the last value; only seat 1 gets false.
        d.Players.push_back({seat, id, "Player \"" + std::to_string(seat) + "\"", seat != 1, seat % 2 == 1 ? 0 : 1});
        d.Round->Assignments.push_back({seat, id, "Player " + std::to_string(seat), seat != 1});
    }
    d.Round->FirstPlayer = 2;
    d.Round->EngagedPlayer = 3;
    d.Round->Trump = u'C';
    d.Round->PartValue = 90;
    for (int trick = 0; trick < 10; ++trick) {
        kelvo_game_logic::Infrastructure::Logging::TrickData t;
        t.TrickIndex = trick;
        // All four seats hold the same card text, "1O" in trick 0 up to "10O" in trick 9: the
        // entries give the text its size and are no real deal.
        for (int seat = 1; seat <= 4; ++seat) t.Cards.push_back({seat, std::to_string(trick + 1) + "O", "user-" + std::to_string(seat), seat != 1});
        // Cycles through the seats: trick 3 gives 4, trick 4 gives 1 again.
        t.Winner = trick % 4 + 1;
        t.Points = 11;
        d.Round->Tricks.push_back(t);
    }
    d.Round->Sings.push_back({3, u'E', 40, "user-3"});
    d.Round->FinalScores = std::vector<int32_t>{80, 50};
    d.Stats = kelvo_game_logic::Infrastructure::Logging::CumulativeStats{320, 410, false, std::nullopt};
    return d;
}

void BM_SerializeFullRoundCheckpoint(benchmark::State& state) {
    const RoundCheckpointDocument document = FullRound();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = AzureApiClient::SerializeRoundCheckpoint(document, "fedcba9876543210fedcba9876543210");
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    // Every pass writes the same document, so the last size stands for all of them.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SerializeFullRoundCheckpoint);

}  // namespace

BENCHMARK_MAIN();
