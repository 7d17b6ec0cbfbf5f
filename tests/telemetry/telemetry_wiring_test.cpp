// What the match controller relies on of the history recorder, the round buffer, the checkpoint exporter and
// the backend sink: their argument checks, their life on the bus, unflushed data and partial checkpoints.
#include <gtest/gtest.h>

#include "game_model/events/game_event_bus.h"
#include "game_model/events/gameplay_events.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/host/host_object_component.h"
#include "platform/host/scene.h"
#include "telemetry/azure_game_history_sink.h"
#include "telemetry/game_data_buffer.h"
#include "telemetry/game_history_exporter.h"
#include "telemetry/game_history_recorder.h"

namespace kelvo_game_logic::Infrastructure::Logging {
namespace {

namespace Ev = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::ArgumentNullException;
using kelvo::platform::Guid;

// Drives the telemetry classes through a real event bus and judges them by what they log, hand to
// a sink or still hold. Each test gets a fresh fixture with its own bus, log capture and header
// counter, so neither events nor log lines leak from one test into the next. RecordingSink stands
// in for the backend where the exporter is tested, and NoRoutines for the host where the Azure
// sink is built. Order matters within a test: a match start gives the session, a deal opens a
// round, and a log is cleared before the same text is looked for again.
class RecordingSink : public IGameHistorySink {
public:
    void UpsertSession(const GameSessionRecord&) override {}
    void UpsertRound(const GameRoundRecord&) override {}
    void UpsertMove(const GameMoveExportRecord&) override {}
    // Keeps a copy, so the document can still be examined after the exporter has been disposed.
    void PostRoundCheckpoint(const RoundCheckpointDocument& document) override { posted.push_back(document); }
    // A count instead of a flag, so that a second Dispose passed on by the exporter would show up
    // as 2.
    void Dispose() override { ++disposeCount; }
    std::vector<RoundCheckpointDocument> posted;
    int disposeCount = 0;
};

// A host that drops each routine it is given, so nothing started through it ever runs. Its life
// object exists as long as the host does.
class NoRoutines : public kelvo::platform::host::IHostObject {
public:
    void StartRoutine(std::shared_ptr<kelvo::platform::host::ITimedRoutine>) override {}
    std::shared_ptr<const kelvo::platform::host::ObjectLife> HostLife() const override { return life; }
    std::shared_ptr<kelvo::platform::host::ObjectLife> life = std::make_shared<kelvo::platform::host::ObjectLife>();
};

// Turns a constructor's argument check into a string to compare. An ArgumentNullException gives
// its parameter name, and a normal return gives the fixed text, so acceptance can be tested in the
// same way. Other exception types pass through and fail the test.
std::string ParamOf(const std::function<void()>& construct) {
    try {
        construct();
    } catch (const ArgumentNullException& e) {
        return e.ParamName();
    }
    return "(nothing raised)";
}

class TelemetryWiringTest : public ::testing::Test {
protected:
    // The counter goes up before it is used as the seed text, so the first header carries "1" and
    // the second "2". The seed therefore tells which call made a header.
    GameStackHeader Header() {
        ++headerCalls;
        return GameStackHeader(Guid::NewGuid(), "LOCAL", std::to_string(headerCalls));
    }

    // The match start must come first: it supplies the session without which the exporter finds
    // nothing to send.
    void StartMatchAndDeal(const Guid& session) {
        bus->Publish(Ev::MatchStartedEvent(1, 1, session));
        bus->Publish(Ev::CardsDealtEvent(2, 1, 1, std::nullopt, "", ""));
    }

    std::shared_ptr<Ev::GameEventBus> bus = std::make_shared<Ev::GameEventBus>();
    kelvo::platform::LogCapture log;
    int headerCalls = 0;
};

TEST_F(TelemetryWiringTest, AbsentArgumentsAreNamed) {
    auto buffer = std::make_shared<GameDataBuffer>(bus);
    NoRoutines host;
    EXPECT_EQ(ParamOf([&] { GameHistoryRecorder(nullptr, [this] { return Header(); }); }), "eventBus");
    EXPECT_EQ(ParamOf([&] { GameHistoryRecorder(bus, nullptr); }), "headerFactory");
    EXPECT_EQ(ParamOf([&] { GameDataBuffer(nullptr); }), "eventBus");
    EXPECT_EQ(ParamOf([&] { GameHistoryExporter(nullptr, buffer, {}); }), "eventBus");
    EXPECT_EQ(ParamOf([&] { GameHistoryExporter(bus, nullptr, {}); }), "buffer");
    // Both arguments are null here and the runner is the one named. The next check shows that the
    // second argument may be left out.
    EXPECT_EQ(ParamOf([&] { AzureGameHistorySink(nullptr, nullptr); }), "runner");
    EXPECT_EQ(ParamOf([&] { AzureGameHistorySink(&host, nullptr); }), "(nothing raised)");
}

TEST_F(TelemetryWiringTest, RecorderTakesAHeaderAtOnceAndAnotherForEachSession) {
    GameHistoryRecorder recorder(bus, [this] { return Header(); });
    EXPECT_EQ(headerCalls, 1);
    EXPECT_EQ(recorder.GetGameStack()->Header().RngSeed(), "1");
    recorder.BeginNewSession();
    EXPECT_EQ(headerCalls, 2);
    EXPECT_EQ(recorder.GetGameStack()->Header().RngSeed(), "2");
    // Construction followed by one BeginNewSession gives version 2.
    EXPECT_EQ(recorder.GetGameStack()->ResetVersion(), 2);
    // Neither a second Dispose nor a later event on the bus may throw.
    recorder.Dispose();
    recorder.Dispose();
    bus->Publish(Ev::MatchStartedEvent(1, 1, Guid::NewGuid()));
}

TEST_F(TelemetryWiringTest, BufferHoldsTheRoundInProgressAndTheEndedOnes) {
    GameDataBuffer buffer(bus);
    EXPECT_FALSE(buffer.HasUnflushedData());
    StartMatchAndDeal(Guid::NewGuid());
    EXPECT_TRUE(buffer.HasUnflushedData());
    EXPECT_EQ(buffer.CurrentRound()->RoundId, 1);

    bus->Publish(Ev::RoundEndedEvent(3, 2, std::vector<int32_t>{90, 40}, 1, std::nullopt));
    // Ending the round empties the current slot and moves the round to the completed ones, which
    // still count as unflushed.
    EXPECT_FALSE(buffer.CurrentRound());
    EXPECT_EQ(buffer.CompletedRoundCount(), 1);
    EXPECT_TRUE(buffer.HasUnflushedData());
    EXPECT_TRUE(log.Contains("[GameDataBuffer] RoundEnded: RoundId=1, WinnerTeamId=1"));

    // A deal while a round is open closes it first.
    bus->Publish(Ev::CardsDealtEvent(4, 3, 1, std::nullopt, "", ""));
    // Round ids here follow the deals since the match start, not the event's second argument,
    // which is 4. Round 1 has ended, the deal above opened round 2, and this one closes it and
    // opens round 3.
    bus->Publish(Ev::CardsDealtEvent(5, 4, 1, std::nullopt, "", ""));
    EXPECT_EQ(buffer.CurrentRound()->RoundId, 3);
    EXPECT_TRUE(log.Contains("[GameDataBuffer] Previous round was not completed before new CardsDealt; closing it now."));

    // Dispose drops the held rounds, and the match and deal published afterwards must not fill the
    // buffer again.
    buffer.Dispose();
    EXPECT_FALSE(buffer.HasUnflushedData());
    StartMatchAndDeal(Guid::NewGuid());
    EXPECT_FALSE(buffer.HasUnflushedData());
}

TEST_F(TelemetryWiringTest, PartialCheckpointOfTheRoundInProgress) {
    auto buffer = std::make_shared<GameDataBuffer>(bus);
    auto sink = std::make_shared<RecordingSink>();
    GameHistoryExporter exporter(bus, buffer, {sink});

    exporter.FlushPartialCheckpoint();
    EXPECT_TRUE(log.Contains("[GameHistoryExporter] No partial round to flush."));
    // A round without a session (a client that joined late) has nothing to send either.
    bus->Publish(Ev::CardsDealtEvent(1, 1, 1, std::nullopt, "", ""));
    // Unflushed means that a round is held, even one that cannot be sent for want of a session.
    EXPECT_TRUE(exporter.HasUnflushedData());
    // Without this the next check would be met by the line logged for the empty buffer.
    log.Clear();
    exporter.FlushPartialCheckpoint();
    EXPECT_TRUE(log.Contains("[GameHistoryExporter] No partial round to flush."));
    EXPECT_TRUE(sink->posted.empty());

    const Guid session = Guid::NewGuid();
    StartMatchAndDeal(session);
    exporter.FlushPartialCheckpoint();
    EXPECT_TRUE(log.Contains("[GameHistoryExporter] Flushing partial checkpoint for round 1."));
    // Stops the test here if nothing was posted, since the next lines index the first element.
    ASSERT_EQ(sink->posted.size(), 1u);
    // The deal made before the match started does not count: numbering begins at 1 with the
    // session.
    EXPECT_EQ(sink->posted[0].RoundId, 1);
    EXPECT_TRUE(sink->posted[0].IsPartial);
    EXPECT_EQ(sink->posted[0].GameId, session.ToString("N"));
    EXPECT_EQ(sink->posted[0].SchemaVersion, 6);
    // A partial checkpoint is only a snapshot, and the round stays in the buffer.
    EXPECT_TRUE(exporter.HasUnflushedData());

    exporter.Dispose();
    exporter.Dispose();
    EXPECT_EQ(sink->disposeCount, 1);
    log.Clear();
    exporter.FlushPartialCheckpoint();
    // Once disposed the exporter returns without even the "No partial round" line.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(sink->posted.size(), 1u);
}

TEST_F(TelemetryWiringTest, SinkSkipsWhereTheMatchDoesNotRun) {
    NoRoutines host;
    bool master = false;
    // The flag is captured by reference, so changing it below changes the answer of the same sink.
    AzureGameHistorySink sink(&host, [&master] { return master; });
    RoundCheckpointDocument document;
    document.RoundId = 2;
    sink.PostRoundCheckpoint(document);
    EXPECT_TRUE(log.Contains("[AzureGameHistorySink] Skipping checkpoint post (not master): RoundId=2"));

    log.Clear();
    master = true;
    sink.PostRoundCheckpoint(document);
    sink.Dispose();
    // Not being master would normally log a skip. Silence here shows that a disposed sink returns
    // before it asks.
    master = false;
    sink.PostRoundCheckpoint(document);
    EXPECT_FALSE(log.Contains("Skipping"));
}

TEST_F(TelemetryWiringTest, SinkSendsNothingOnceItsRunnerHasGone) {
    kelvo::platform::host::EngineHost engine;
    auto* object = engine.MainScene().CreateObject("table");
    // With no master check given, the post gets as far as looking at its runner.
    AzureGameHistorySink sink(object->AddComponent<kelvo::platform::host::HostObjectComponent>(), nullptr);
    ASSERT_NE(sink.Runner(), nullptr);
    engine.MainScene().Destroy(object);
    // The tick lets the destruction take effect before the runner is looked at.
    engine.Tick(0.05);
    EXPECT_EQ(sink.Runner(), nullptr);
    RoundCheckpointDocument document;
    document.RoundId = 3;
    sink.PostRoundCheckpoint(document);
    // Comparing the whole list also proves that no other warning was logged.
    EXPECT_EQ(
        log.Messages(kelvo::platform::LogType::Warning),
        std::vector<std::string>{"[AzureGameHistorySink] Skipping checkpoint post (the table is gone): RoundId=3"});
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Logging
