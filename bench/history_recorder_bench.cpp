// Recording one deal's gameplay events into the game history: each record takes a full snapshot text of
// the match state, so this is what the history costs every client per deal (about sixty records).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game_model/events/game_event_bus.h"
#include "game_model/events/gameplay_events.h"
#include "game_model/game_data.h"
#include "platform/core/guid.h"
#include "telemetry/game_history_recorder.h"

namespace {

using namespace kelvo_game_logic::Infrastructure::Events;
using kelvo_game_logic::BotStatus;
using kelvo_game_logic::Deck;
using kelvo_game_logic::GameData;
using kelvo_game_logic::PlayerAssignment;
using kelvo_game_logic::Infrastructure::Logging::GameHistoryRecorder;
using kelvo_game_logic::Infrastructure::Logging::GameStackHeader;

// A dealt online round: four ten-card hands, four seats, bids under way.
void DealtTable() {
    // GameData is static state that both benchmarks fill, and the library may call a benchmark
    // function several times to settle its iteration count. Starting from a reset keeps the
    // push_back of the seats below from adding four more to those of an earlier call.
    GameData::ResetContext();
    GameData::Mode() = "online";
    GameData::StateSequence() = 40;
    GameData::GamePhase() = 3;
    GameData::PartFirstPlayer() = 2;
    GameData::CurrentPlayer() = 2;
    GameData::PartScore() = std::vector<int>{0, 0};
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{120, 0}, {0, 130}};
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>{"Pass", "Buy 90", "Pass", "Pass"};
    Deck deck = Deck::CreateNewDeck();
    std::vector<Deck> hands(4);
    // Cards go round the table one at a time: cards 0, 4 and 8 to the first hand, 1, 5 and 9 to
    // the second.
    for (size_t i = 0; i < deck.Count(); ++i) hands[i % 4].AddCard(deck[i]);
    GameData::PlayerDecks() = hands;
    GameData::TeamsDecks() = std::vector<Deck>(2);
    const char* nicknames[] = {"Amine", "Bot 2", "Salma", "Bot 4"};
    for (int seat = 1; seat <= 4; ++seat) {
        PlayerAssignment record;
        record.LogicalPlayerId = seat;
        record.IsBot = seat % 2 == 0;
        // Only the odd seats get an actor number; for bots the field stays as constructed, as
        // Seats() has nullopt there.
        if (!record.IsBot) record.ActorNumber = seat;
        // The seat number completes the id, so seat 1 ends in A51 and seat 3 in A53, the same ids
        // that Seats() writes out in full.
        record.UserId = record.IsBot ? "" : "4F2A9C1D0B7E3A5" + std::to_string(seat);
        record.Nickname = nicknames[seat - 1];
        GameData::PlayerAssignments().push_back(record);
    }
}

std::vector<PlayerAssignmentSnapshot> Seats() {
    return {PlayerAssignmentSnapshot(1, 1, false, "4F2A9C1D0B7E3A51", "Amine", BotStatus::Unlocked),
            PlayerAssignmentSnapshot(2, std::nullopt, true, "", "Bot 2", BotStatus::Locked),
            PlayerAssignmentSnapshot(3, 3, false, "4F2A9C1D0B7E3A53", "Salma", BotStatus::Unlocked),
            PlayerAssignmentSnapshot(4, std::nullopt, true, "", "Bot 4", BotStatus::Unlocked)};
}

// The deal, the round start, four bids, forty cards with their ten tricks, the round's end and the score
// sheet: 59 records with the deal's initial state.
void PublishOneDeal(GameEventBus& bus, const std::string& snapshot, const std::vector<PlayerAssignmentSnapshot>& seats) {
    // Every event takes an event id, but only the deal, bids, cards and tricks take a move id: 58
    // events and 1 + 4 + 40 + 10 = 55 moves. Both counters restart at 1 with each call, so ids
    // repeat from one pass to the next.
    int64_t eventId = 1;
    int64_t moveId = 1;
    // This reads the 40 set by DealtTable, which therefore has to run first. All events of the
    // deal carry this one number.
    const int64_t sequence = GameData::StateSequence();
    bus.Publish(CardsDealtEvent(eventId++, sequence, moveId++, std::nullopt, snapshot, ""));
    bus.Publish(RoundStartedEvent(eventId++, sequence, 3, 2, std::nullopt, std::nullopt, seats));
    for (int bid = 0; bid < 4; ++bid) {
        // Bids 0 to 3 come from seats 1 to 4. Bid 1 is seat 2 with Buy 90, as in the
        // PlayerEngagement list of DealtTable, and the odd bids are marked as coming from bots,
        // seats 2 and 4.
        bus.Publish(EngagementDeclaredEvent(eventId++, sequence, moveId++, bid % 4 + 1, bid == 1 ? "Buy 90" : "Pass",
                                            90, bid + 1, "", bid % 2 == 1, "Bot"));
    }
    for (int trick = 0; trick < 10; ++trick) {
        std::vector<TrickCardSnapshot> cards;
        for (int seat = 1; seat <= 4; ++seat) {
            // The trick grows before each event, so seat 3's event carries three cards and the
            // TrickWon after the loop all four. The same card text everywhere keeps the records
            // alike in size; 9 - trick runs from 9 in the first trick to 0 in the last.
            cards.emplace_back(seat, "7C");
            bus.Publish(CardPlayedEvent(eventId++, sequence, moveId++, seat, "7C", trick, cards, 9 - trick, "", false, "P"));
        }
        bus.Publish(TrickWonEvent(eventId++, sequence, moveId++, 1, trick, cards, 10));
    }
    bus.Publish(RoundEndedEvent(eventId++, sequence, std::vector<int32_t>{90, 40}, 1, std::nullopt));
    // The first two rows repeat the sheet set by DealtTable; the third is the row added by this
    // deal.
    bus.Publish(ScoreSummaryUpdatedEvent(eventId++, sequence, std::vector<std::vector<int32_t>>{{120, 0}, {0, 130}, {90, 0}}));
}

void BM_RecordOneDeal(benchmark::State& state) {
    DealtTable();
    // The table must be set before it is serialized. Doing this once outside the loop keeps the
    // text handed to CardsDealt out of the timing.
    const std::string snapshot = GameData::Serialize();
    const auto seats = Seats();
    auto bus = std::make_shared<GameEventBus>();
    const kelvo::platform::Guid game = kelvo::platform::Guid::NewGuid();
    // The recorder must exist before anything is published on the bus. Its callback holds the game
    // id by reference, so the id is declared first and outlives it; each header made in this run
    // then names the same game.
    GameHistoryRecorder recorder(bus, [&game] { return GameStackHeader(game, "ONLINE", "40"); });
    int64_t records = 0;
    for (auto _ : state) {
        PublishOneDeal(*bus, snapshot, seats);
        // The stack is fetched again after each deal and its whole count is added. That is right
        // only while each deal begins a new stack; if one stack went on growing, earlier records
        // would be counted again, here and in records_per_deal.
        records += recorder.GetGameStack()->MoveCount();
        benchmark::DoNotOptimize(recorder.GetGameStack()->Latest());
    }
    state.counters["records_per_deal"] = static_cast<double>(recorder.GetGameStack()->MoveCount());
    state.counters["snapshot_bytes"] = static_cast<double>(snapshot.size());
    // The rate flag divides the records by the elapsed time and the invert flag turns that over
    // into seconds per record: 59 records in 590 microseconds show as 10 microseconds.
    state.counters["time_per_record"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_RecordOneDeal)->Unit(benchmark::kMicrosecond);

// The digest of a whole deal's records, for comparison.
void BM_HashOneDeal(benchmark::State& state) {
    DealtTable();
    const std::string snapshot = GameData::Serialize();
    const auto seats = Seats();
    auto bus = std::make_shared<GameEventBus>();
    GameHistoryRecorder recorder(bus, [] { return GameStackHeader(kelvo::platform::Guid::NewGuid(), "ONLINE", "40"); });
    // One deal is recorded before the loop and nothing is published afterwards, so each pass
    // hashes the same unchanged stack and recording stays out of the time.
    PublishOneDeal(*bus, snapshot, seats);
    const auto& stack = *recorder.GetGameStack();
    for (auto _ : state) benchmark::DoNotOptimize(stack.ComputeRangeHash(0, stack.MoveCount()));
    // Items are records, not digests: 100 passes over 59 records count as 5900, which makes the
    // rate comparable with that of BM_RecordOneDeal.
    state.SetItemsProcessed(state.iterations() * stack.MoveCount());
}
BENCHMARK(BM_HashOneDeal)->Unit(benchmark::kMicrosecond);

}  // namespace

// Both benchmarks are registered by macro before main starts, so the library's ready-made main is
// enough.
BENCHMARK_MAIN();
