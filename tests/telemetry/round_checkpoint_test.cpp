// The round buffer and the checkpoint exporter: the readers of the snapshot text, the rounds and tricks as
// the events build them, the totals and the match-complete rule, partial documents, and the exporter's
// round-end work finding the round closed whatever order the bus calls the handlers in.
#include <gtest/gtest.h>

#include "game_model/events/game_event_bus.h"
#include "platform/core/log.h"
#include "round_checkpoint_events.h"
#include "telemetry/azure_game_history_sink.h"
#include "telemetry/game_data_buffer.h"
#include "telemetry/game_history_exporter.h"

namespace kelvo_game_logic::Infrastructure::Logging {
namespace {

using kelvo::platform::Guid;
using kelvo::platform::LogCapture;
using testing::ReverseOrderBus;
using testing::RoundScript;

// Drives scripted rounds through GameDataBuffer and GameHistoryExporter and checks the checkpoint
// documents, totals and log lines that result. The reader tests call the buffer's static parsers
// directly, and the fixture tests publish events and inspect the buffer. The typed test adds an
// exporter, which takes closed or partial rounds from the buffer and hands them to recording
// sinks. A checkpoint needs both a started match and a deal, so scripts call StartMatch first
// unless its absence is the point.
class RecordingSink final : public IGameHistorySink {
public:
    explicit RecordingSink(std::function<bool()> publish = {}) : publish_(std::move(publish)) {}
    void UpsertSession(const GameSessionRecord&) override {}
    void UpsertRound(const GameRoundRecord&) override {}
    void UpsertMove(const GameMoveExportRecord&) override {}
    void PostRoundCheckpoint(const RoundCheckpointDocument& document) override {
        // An empty function accepts each document and must be tested first, since calling it would
        // throw. A given one is asked again at each post, so its answer can change during a test.
        if (!publish_ || publish_()) posted.push_back(document);
    }
    void Dispose() override {}
    std::vector<RoundCheckpointDocument> posted;

private:
    std::function<bool()> publish_;
};

TEST(GameDataBufferReadersTest, SnapshotSeatsAndHeaderAsWritten) {
    // The blank part, the part with an empty key and the one without a colon are dropped. B keeps
    // its empty value, the later A replaces 1 with 2, and C is split at its first colon only.
    const auto values = GameDataBuffer::ParseSerializedGameData("A:1| |:skip|noColon|B:|A:2|C:x:y");
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"A", "2"}, {"B", ""}, {"C", "x:y"}}));
    EXPECT_TRUE(GameDataBuffer::ParseSerializedGameData("").empty());

    // Of the five entries, the one with a single field and the empty one are dropped. Spaces
    // around fields are trimmed, and two fields are enough for an entry: x,maybe becomes seat 0,
    // not a bot.
    const auto seats = GameDataBuffer::ExtractAssignments(" 3 , True ,7, id-3 , Ana%3Ala%25 ;only;;x,maybe;2,false,1");
    ASSERT_EQ(seats.size(), 3u);
    EXPECT_EQ(seats[0].Seat, 3);
    EXPECT_TRUE(seats[0].IsBot);
    EXPECT_EQ(seats[0].UserId, "id-3");
    EXPECT_EQ(seats[0].Nickname, "Ana:la%") << "decoded";
    EXPECT_EQ(seats[1].Seat, 0) << "not a number";
    EXPECT_FALSE(seats[1].IsBot);
    EXPECT_EQ(seats[2].Seat, 2);
    EXPECT_EQ(seats[2].UserId, "");
    EXPECT_TRUE(GameDataBuffer::ExtractAssignments("  ").empty());

    EXPECT_EQ(GameDataBuffer::ExtractGameIdFromHeader("Version:1|GameId:abc|GameId:def"), "abc");
    // The first GameId counts even when it is empty, unlike the snapshot reader, where a later key
    // replaces an earlier one.
    EXPECT_EQ(GameDataBuffer::ExtractGameIdFromHeader("GameId:|GameId:def"), "");
    EXPECT_EQ(GameDataBuffer::ExtractGameIdFromHeader("gameid:abc"), "");
}

class GameDataBufferTest : public ::testing::Test {
protected:
    // Members are built in the order declared, so the bus has to stand before the buffer and the
    // script that use it.
    std::shared_ptr<Events::GameEventBus> bus = std::make_shared<Events::GameEventBus>();
    std::shared_ptr<GameDataBuffer> buffer = std::make_shared<GameDataBuffer>(bus);
    RoundScript script{*bus};
    LogCapture log;
};

TEST_F(GameDataBufferTest, ModeAndGameIdComeFromTheDeal) {
    struct Case {
        const char* name;
        std::string snapshot;
        std::string header;
        std::string mode;
        bool headerId;
    };
    // The cases share one session and their order matters: the second finds the mode online only
    // because the first set it, while the third, with no Mode key at all, goes back to local.
    const std::vector<Case> cases = {
        {"online", RoundScript::Snapshot("online"), "GameId:fromheader", "online", true},
        {"empty keeps", "Mode:", "", "online", false},
        {"missing", "PartFirstPlayer:x", "", "local", false},
    };
    script.StartMatch(Guid::NewGuid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.Deal(c.snapshot, c.header);
        EXPECT_EQ(buffer->Session()->Mode, c.mode);
        if (c.headerId) {
            EXPECT_EQ(buffer->Session()->GameId, "fromheader");
        }
    }
    EXPECT_EQ(buffer->CurrentRound()->FirstPlayer, 1) << "not a number";
}

TEST_F(GameDataBufferTest, RoundsTricksTotalsAndTheMatchEnd) {
    const Guid session = Guid::NewGuid();
    script.StartMatch(session);
    // Everyone passed: a second deal closes the first round incomplete.
    script.Deal();
    script.Deal();
    EXPECT_TRUE(log.Contains("[GameDataBuffer] Previous round was not completed before new CardsDealt; closing it now."));
    EXPECT_TRUE(log.Contains("[GameDataBuffer] CardsDealt: RoundId will be 2"));
    ASSERT_EQ(buffer->CompletedRounds().size(), 1u);
    EXPECT_EQ(buffer->CompletedRounds()[0].RoundId, 1);
    EXPECT_FALSE(buffer->CompletedRounds()[0].IsComplete);
    EXPECT_EQ(buffer->CurrentRound()->RoundId, 2);
    EXPECT_EQ(buffer->CurrentRound()->FirstPlayer, 2);
    ASSERT_EQ(buffer->Session()->Players.size(), 4u);
    EXPECT_EQ(buffer->Session()->Players[0].Nickname, "Ana|la,Reina");
    // The third and fourth entries of the snapshot both have 0 in their third field, yet the teams
    // differ, so the team does not come from that field.
    EXPECT_EQ(buffer->Session()->Players[2].TeamId, 0);
    EXPECT_EQ(buffer->Session()->Players[3].TeamId, 1);

    script.Engage(2, 80);
    script.Trump(u'E');
    script.Play(1, "1O", 3);
    script.Play(2, "3O", 4);  // a new trick index: trick 3, never won, is dropped
    script.Play(3, "12O", 4);
    script.Win(3, 4, 21);
    script.Sing(4, u'C', 20);
    // Totals are column sums over the rows: 90 + 0 and 0 + 120. The row with a single value is
    // left out, or the first total would be 97.
    script.Summary({{90, 0}, {0, 120}, {7}});
    EXPECT_EQ(buffer->Session()->Team1Total, 90);
    EXPECT_EQ(buffer->Session()->Team2Total, 120);
    script.Play(4, "5C", 5);
    script.Play(1, "6C", 5);

    const auto partial = buffer->BuildPartialRoundCheckpoint();
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->IsPartial);
    // A partial document holds the won trick 4 and also the open trick 5, which has cards but no
    // winner or points yet.
    ASSERT_EQ(partial->Round->Tricks.size(), 2u);
    EXPECT_EQ(partial->Round->Tricks[0].TrickIndex, 4);
    EXPECT_EQ(partial->Round->Tricks[0].Cards.size(), 2u);
    EXPECT_EQ(partial->Round->Tricks[0].Winner, 3);
    EXPECT_EQ(partial->Round->Tricks[1].Cards.size(), 2u);
    EXPECT_FALSE(partial->Round->Tricks[1].Winner);
    EXPECT_FALSE(partial->Round->Tricks[1].Points);
    EXPECT_EQ(partial->Round->Trump, u'E');
    EXPECT_EQ(partial->Round->EngagedPlayer, 2);
    EXPECT_EQ(partial->Round->PartValue, 80);
    EXPECT_EQ(partial->Round->Sings.size(), 1u);
    // The deal had an empty header, so the id falls back to the session's, written without dashes.
    EXPECT_EQ(partial->GameId, session.ToString("N"));

    script.Summary({{510, 0}, {0, 520}});
    script.End({70, 60}, 0);
    EXPECT_EQ(buffer->CompletedRoundCount(), 2);
    const auto closed = buffer->BuildRoundCheckpoint(2);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->IsPartial);
    EXPECT_EQ(closed->Round->Tricks.size(), 1u) << "a closed round has only its won tricks";
    EXPECT_EQ(closed->Round->FinalScores, (std::vector<int32_t>{70, 60}));
    EXPECT_TRUE(closed->Stats->IsMatchComplete);
    // The second column is the higher, 520 against 510, so the winner is not picked by comparing
    // totals.
    EXPECT_EQ(closed->Stats->WinnerTeamId, 0) << "both reached the target: team 0";
    // IsPartial therefore does not mean that the round is still open, only that it did not reach
    // its RoundEnded event.
    EXPECT_TRUE(buffer->BuildRoundCheckpoint(1)->IsPartial) << "closed by a new deal";
    EXPECT_FALSE(buffer->BuildRoundCheckpoint(3));

    buffer->MarkRoundFlushed(1);
    buffer->MarkRoundFlushed(2);
    EXPECT_FALSE(buffer->HasUnflushedData());
    // Flushing does not lower this count, so it cannot be used as the number of rounds still held.
    EXPECT_EQ(buffer->CompletedRoundCount(), 2);
}

TEST_F(GameDataBufferTest, EventsWithoutARoundWarnAndALateJoinerBuildsNothing) {
    script.Trump(u'O');
    script.Win(1, 0, 10);
    script.End();
    EXPECT_TRUE(log.Contains("[GameDataBuffer] TrumpChosen received but no current round."));
    EXPECT_TRUE(log.Contains("[GameDataBuffer] TrickWon received but no current round."));
    EXPECT_TRUE(log.Contains("[GameDataBuffer] RoundEnded received but no current round."));
    // A deal opens a round even without a started match. The round can then be closed and counted,
    // but no checkpoint can be built from it.
    script.Deal();
    script.Win(1, 0, 10);
    EXPECT_TRUE(log.Contains("[GameDataBuffer] TrickWon received but no current trick."));
    script.End();
    EXPECT_EQ(buffer->CompletedRoundCount(), 1);
    EXPECT_FALSE(buffer->BuildRoundCheckpoint(1)) << "no session";
}

// The exporter's work follows the buffer's closing of the round on either bus order.
template <class TBus>
class ExporterOrderTest : public ::testing::Test {};
using Buses = ::testing::Types<Events::GameEventBus, ReverseOrderBus>;
TYPED_TEST_SUITE(ExporterOrderTest, Buses);

TYPED_TEST(ExporterOrderTest, ThreeRoundsSendThreeCheckpointsOnceAndLeavingMidRoundSendsAPartialOne) {
    LogCapture log;
    auto bus = std::make_shared<TypeParam>();
    // The buffer is created before the exporter, so the reversed bus reaches the exporter's
    // handler for an event before the buffer's.
    auto buffer = std::make_shared<GameDataBuffer>(bus);
    bool master = true;
    auto sink = std::make_shared<RecordingSink>();
    auto gated = std::make_shared<RecordingSink>([&master] { return master; });
    GameHistoryExporter exporter(bus, buffer, {sink, gated});
    RoundScript script(*bus);
    script.StartMatch(Guid::NewGuid());
    for (int round = 0; round < 3; ++round) script.PlayRound();
    ASSERT_EQ(sink->posted.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sink->posted[i].RoundId, i + 1);
        // Had the exporter read the buffer directly in its RoundEnded handler, the reversed bus
        // would have shown it a round that was still open.
        EXPECT_FALSE(sink->posted[i].IsPartial);
        EXPECT_EQ(sink->posted[i].Round->Tricks.size(), 1u);
    }
    // Posted rounds leave the buffer, which is why each is sent once, but numbering goes on: the
    // next deal below is round 4.
    EXPECT_TRUE(buffer->CompletedRounds().empty());
    EXPECT_TRUE(log.Contains("[GameHistoryExporter] Round 3 ended. Posting checkpoint (IsPartial=False)."));

    log.Clear();
    exporter.FlushPartialCheckpoint();
    EXPECT_FALSE(exporter.HasUnflushedData());
    EXPECT_TRUE(log.Contains("[GameHistoryExporter] No partial round to flush."));

    // The gated sink captured this variable by reference, so it refuses documents from here on
    // while the other sink still takes them.
    master = false;
    script.Deal();
    script.Play(1, "1B", 0);
    exporter.FlushPartialCheckpoint();
    ASSERT_EQ(sink->posted.size(), 4u);
    EXPECT_TRUE(sink->posted[3].IsPartial);
    EXPECT_EQ(sink->posted[3].RoundId, 4);
    ASSERT_EQ(sink->posted[3].Round->Tricks.size(), 1u);
    EXPECT_EQ(sink->posted[3].Round->Tricks[0].Cards[0].Card, "1B");
    EXPECT_EQ(gated->posted.size(), 3u);
    EXPECT_TRUE(exporter.HasUnflushedData()) << "the round stays in the buffer";

    exporter.Dispose();
    // Round 4 is still open and the buffer still listens, so this win and end would produce a
    // fifth document if the exporter were still subscribed.
    script.Win(1, 0, 10);
    script.End();
    EXPECT_EQ(sink->posted.size(), 4u) << "no events after disposal";
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Logging
