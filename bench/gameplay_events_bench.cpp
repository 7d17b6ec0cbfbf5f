// Encoding and decoding one gameplay event of each kind: the envelope sits on the path of every move of an
// online table. The records carry what a real table would put in them (four seats, ten-card hands, a
// snapshot text of a dealt round).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_model/events/gameplay_event_serializer.h"
#include "game_model/events/gameplay_events.h"

namespace {

using namespace kelvo_game_logic::Infrastructure::Events;
using kelvo_game_logic::BotStatus;

// Seats 1 and 3 are people with a user id; seats 2 and 4 are bots with nullopt for the second
// argument and an empty id. The PlayerAssignments part of SnapshotText spells out the same four
// seats, with a locked bot as 1 and an unlocked one as 0, so a change here belongs there too.
std::vector<PlayerAssignmentSnapshot> Seats() {
    return {PlayerAssignmentSnapshot(1, 1, false, "4F2A9C1D0B7E3A55", "Amine", BotStatus::Unlocked),
            PlayerAssignmentSnapshot(2, std::nullopt, true, "", "Bot 2", BotStatus::Locked),
            PlayerAssignmentSnapshot(3, 2, false, "9D3B2C7A1E6F4D88", "Salma", BotStatus::Unlocked),
            PlayerAssignmentSnapshot(4, std::nullopt, true, "", "Bot 4", BotStatus::Unlocked)};
}

// The entries stand in order of play: seat 2 leads and seat 1 closes with 7O. The CardPlayed
// record in Kinds describes that same last card, so its trick is a full one of four.
std::vector<TrickCardSnapshot> Trick() {
    return {TrickCardSnapshot(2, "1O"), TrickCardSnapshot(3, "12O"), TrickCardSnapshot(4, "3O"),
            TrickCardSnapshot(1, "7O")};
}

std::vector<std::vector<int32_t>> Sheet() { return {{120, 0}, {0, 130}, {90, 0}, {0, 160}}; }

// Fields end with a bar, seats are parted by semicolons and cards by hyphens. The four decks hold
// the same cards in the same order as Hands(), so the CardsDealt record carries each hand twice,
// once as a list and once inside this text.
std::string SnapshotText() {
    std::string text = "StateSequence:42|Mode:online|HasSungThisTurn:False|TotalSungPoints:0|LifecycleState:1|"
                       "CurrentDealNumber:3|GamePhase:2|PartFirstPlayer:2|CurrentPlayer:2|PartScore:0,0|";
    text += "PlayerDecks:1O-3O-12O-11O-7C-6C-5E-4E-2B-10B;3C-1C-12C-11C-7E-6E-5B-4B-2O-10O;"
            "1E-3E-12E-11E-7B-6B-5O-4O-2C-10C;1B-3B-12B-11B-7O-6O-5C-4C-2E-10E|";
    text += "PlayerAssignments:1,False,1,4F2A9C1D0B7E3A55,Amine,0,,,,False,,,;2,True,,,,1,,,,False,,,;"
            "3,False,2,9D3B2C7A1E6F4D88,Salma,0,,,,False,,,;4,True,,,,0,,,,False,,,|BotData:P0:...";
    return text;
}

std::vector<PlayerHandSnapshot> Hands() {
    return {PlayerHandSnapshot(1, std::vector<std::string>{"1O", "3O", "12O", "11O", "7C", "6C", "5E", "4E", "2B", "10B"}),
            PlayerHandSnapshot(2, std::vector<std::string>{"3C", "1C", "12C", "11C", "7E", "6E", "5B", "4B", "2O", "10O"}),
            PlayerHandSnapshot(3, std::vector<std::string>{"1E", "3E", "12E", "11E", "7B", "6B", "5O", "4O", "2C", "10C"}),
            PlayerHandSnapshot(4, std::vector<std::string>{"1B", "3B", "12B", "11B", "7O", "6O", "5C", "4C", "2E", "10E"})};
}

// The name is a string literal, so the bare pointer needs no owner. The record is shared and const
// because its Encode and Decode benchmarks both hold the same object.
struct Kind {
    const char* name;
    std::shared_ptr<const IGameEvent> record;
};

std::vector<Kind> Kinds() {
    // A fixed identifier rather than a new one gives MatchStarted the same content in each run, so
    // its size and timing can be compared between runs.
    kelvo::platform::Guid session;
    kelvo::platform::Guid::TryParse("3f2504e0-4f89-11d3-9a0c-0305e82c3301", session);
    // The parameter is taken by value as its concrete type, and make_shared builds that same type
    // before the pointer is converted to the IGameEvent base. Making the object as the base
    // instead would lose the fields of the particular event.
    auto hold = [](auto record) -> std::shared_ptr<const IGameEvent> {
        return std::make_shared<const decltype(record)>(std::move(record));
    };
    // The first two arguments of the records count from 1 to 16 down the list. The names become
    // the second half of the benchmark names, so each has to be distinct for a filter to pick out
    // one kind.
    return {
        {"MatchStarted", hold(MatchStartedEvent(1, 1, session))},
        {"RoundStarted", hold(RoundStartedEvent(2, 2, 1, 2, std::nullopt, std::nullopt, Seats()))},
        {"EngagementDeclared", hold(EngagementDeclaredEvent(3, 3, 4, 2, "Buy 120", 120, 1, "", true, "Bot 2"))},
        {"EngagementResolved",
         hold(EngagementResolvedEvent(4, 4, 2, 130,
                                      std::vector<EngagementEntrySnapshot>{
                                          {2, "Buy 120"}, {3, "Pass"}, {4, "+10"}, {1, "Pass"}, {2, "Pass"}}))},
        {"TrumpChosen", hold(TrumpChosenEvent(5, 5, 6, 4, u'E', "", true, "Bot 4"))},
        {"CardsDealt", hold(CardsDealtEvent(6, 6, 7, Hands(), SnapshotText(), std::nullopt))},
        {"CardPlayed", hold(CardPlayedEvent(7, 7, 8, 1, "7O", 0, Trick(), 9, "4F2A9C1D0B7E3A55", false, "Amine"))},
        {"TrickWon", hold(TrickWonEvent(8, 8, 9, 2, 0, Trick(), 25))},
        {"RoundScoreUpdated", hold(RoundScoreUpdatedEvent(9, 9, 1, std::vector<int32_t>{25, 0}, 0, false))},
        {"ActivePlayerChanged", hold(ActivePlayerChangedEvent(10, 10, 2, "TrickResolution"))},
        {"ScoreSummaryUpdated", hold(ScoreSummaryUpdatedEvent(11, 11, Sheet()))},
        {"RoundEnded", hold(RoundEndedEvent(12, 12, std::vector<int32_t>{98, 72}, 1, Sheet()))},
        {"PlayerAssignmentsChanged", hold(PlayerAssignmentsChangedEvent(13, 13, Seats(), "BotStatusChanged"))},
        {"SingDeclared", hold(SingDeclaredEvent(14, 14, 15, 3, u'C', 20, 20, "9D3B2C7A1E6F4D88", false, "Salma"))},
        {"TrumpSelectionOpened",
         hold(TrumpSelectionOpenedEvent(15, 15, 2, std::vector<char16_t>{u'O', u'C', u'E', u'B'}))},
        {"MatchEnded", hold(MatchEndedEvent(16, 16, 610, 480, 1))},
    };
}

// The record is held by value, which keeps it alive after the list from Kinds() is gone. The bytes
// are created and destroyed inside the loop, so the cost of their memory is part of the reported
// time.
void Encode(benchmark::State& state, std::shared_ptr<const IGameEvent> record) {
    for (auto _ : state) {
        auto bytes = GameplayEventSerializer::SerializeGameplayEvent(*record);
        // Handing the buffer's address to the benchmark library makes the result count as used;
        // otherwise the optimiser could drop work whose output nobody reads.
        benchmark::DoNotOptimize(bytes.data());
    }
}

void Decode(benchmark::State& state, std::shared_ptr<const IGameEvent> record) {
    // Encoding happens once, ahead of the loop, so only decoding is timed, and each pass reads the
    // same bytes.
    const auto bytes = GameplayEventSerializer::SerializeGameplayEvent(*record);
    // A plain counter, not a rate: it shows the encoded size of this kind next to its time.
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        auto envelope = GameplayEventSerializer::DeserializeGameplayEvent(bytes);
        // Reaching through to the payload marks the decoded event itself as used, not just the
        // envelope. The envelope is destroyed at the end of each pass, inside the timing.
        benchmark::DoNotOptimize(envelope.Payload().get());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks come from a list built at run time, so they are registered here rather than
    // by the BENCHMARK macro, and this must come before RunSpecifiedBenchmarks. Sixteen kinds give
    // 32 benchmarks, such as Encode/CardPlayed and Decode/CardPlayed; a filter of Decode/ runs one
    // half.
    for (const auto& kind : Kinds()) {
        // The joined name is a temporary that lasts only for this call, which is enough because
        // the library keeps its own copy. The shared record is copied into the benchmark as well.
        benchmark::RegisterBenchmark((std::string("Encode/") + kind.name).c_str(), Encode, kind.record);
        benchmark::RegisterBenchmark((std::string("Decode/") + kind.name).c_str(), Decode, kind.record);
    }
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv. Anything left over, such as a mistyped
    // flag, ends the program with 1 before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
