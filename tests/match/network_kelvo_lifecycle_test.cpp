// The match controller's life: construction, offline seating, the phase loop and its chaining, the table
// pauses, the bot decisions in flight, StartGameHosted and disposal.
#include <gtest/gtest.h>

#include "match/match_fixture.h"
#include "telemetry/game_stack.h"
#include "telemetry/game_stack_header.h"
#include "telemetry/game_history_exporter.h"
#include "telemetry/azure_game_history_sink.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::Guid;
using kelvo::platform::RoomValue;
using kelvo::platform::TimeSpan;
using kelvo::platform::testing::FakeRoomsClient;

// Adds nothing to MatchTest. It gives these tests a suite name of their own and serves as the base
// of the table pause and StartGameHosted fixtures further down.
class NetworkKelvoLifecycleTest : public MatchTest {};

// --- Construction --------------------------------------------------------------------------------------

TEST_F(NetworkKelvoLifecycleTest, LocalControllerSeatsOneHumanAndThreeBotsAfterTheFirstHistoryHeader) {
    // Stored before the controller is built, because the nickname is read while the constructor
    // seats the local human.
    preferences->SetString("UserNickname", "Sam");
    FakeGameManager table;
    auto match = LocalMatch(&table);

    EXPECT_EQ(GameData::Mode(), "local");
    const auto& seats = GameData::PlayerAssignments();
    ASSERT_EQ(seats.size(), 4u);
    EXPECT_EQ(seats[0].LogicalPlayerId, 1);
    EXPECT_FALSE(seats[0].IsBot);
    EXPECT_EQ(seats[0].UserId, "LocalUser1");
    EXPECT_EQ(seats[0].Nickname, "Sam");
    EXPECT_FALSE(seats[0].ActorNumber);
    for (int seat = 2; seat <= 4; ++seat) {
        // Seats count from 1 and the vector from 0, so seat 2 sits at index 1 and is expected to
        // be called "Bot 2".
        const PlayerAssignment& bot = seats[static_cast<size_t>(seat - 1)];
        EXPECT_EQ(bot.LogicalPlayerId, seat);
        EXPECT_TRUE(bot.IsBot);
        EXPECT_EQ(bot.UserId, "Bot");
        EXPECT_EQ(bot.Nickname, "Bot " + std::to_string(seat));
        EXPECT_EQ(bot.BotStatus, BotStatus::Unlocked);
        EXPECT_FALSE(bot.ActorNumber);
    }
    // The loop's own bot has gone out of scope, so this name is the fixture's bot front again.
    // Seating the human must also have told it which seat is the local one.
    EXPECT_EQ(bot.MyLogicalPlayerId(), 1);

    // The recorder took its header before the seats existed.
    const auto& header = match->History()->Header();
    EXPECT_EQ(header.GameId(), match->CurrentSessionId());
    EXPECT_EQ(header.Mode(), "LOCAL");
    ASSERT_EQ(header.Participants().size(), 4u);
    for (int seat = 1; seat <= 4; ++seat) {
        // Seat 1 is expected with the same empty strings and the same flag as the other three,
        // although its assignment is the human's. A header taken after the seating would differ
        // here.
        EXPECT_EQ(header.Participants()[static_cast<size_t>(seat - 1)],
                  Infrastructure::Logging::GameParticipant(seat, "", "", true));
    }

    // A new controller is running and paused at the same time. Running ends on an unknown phase or
    // on disposal. The pause holds back an online controller's phase loop, while a local one steps
    // in spite of it.
    EXPECT_TRUE(match->IsRunning());
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_TRUE(match->IsGamePaused());
    EXPECT_EQ(match->TrickEndDelayMs(), 2500);
    EXPECT_EQ(match->RoundEndDelayMs(), 3000);
    EXPECT_FALSE(match->CurrentSessionId().IsEmpty());
}

TEST_F(NetworkKelvoLifecycleTest, LocalHumanTakesTheDefaultNicknameWithoutAStoredOne) {
    auto match = LocalMatch();
    EXPECT_EQ(GameData::PlayerAssignments()[0].Nickname, "Player");
}

TEST_F(NetworkKelvoLifecycleTest, HistorySinkNeedsATable) {
    FakeGameManager table;
    auto withTable = LocalMatch(&table);
    ASSERT_EQ(withTable->historyExporter->Sinks().size(), 1u);
    // The exporter owns its sinks through a base pointer. The cast proves which kind was
    // registered and gives access to its runner, which must be the table's host.
    auto* sink = dynamic_cast<Infrastructure::Logging::AzureGameHistorySink*>(withTable->historyExporter->Sinks()[0].get());
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->Runner(), &table.host);
    // Has to be checked before the second controller is built, since that one writes this very
    // warning to the same log.
    EXPECT_FALSE(log.Contains("Azure history sink not registered"));

    auto withoutTable = LocalMatch();
    EXPECT_TRUE(withoutTable->historyExporter->Sinks().empty());
    // Comparing the whole list of warnings, not just looking for one, shows that both
    // constructions together produced exactly this line.
    EXPECT_EQ(log.Messages(kelvo::platform::LogType::Warning),
              std::vector<std::string>{"Azure history sink not registered because gameManager is null."});
}

TEST_F(NetworkKelvoLifecycleTest, OfflineSeatingIsAnnouncedAtTheFirstDrain) {
    auto match = LocalMatch();
    GameData::StateSequence() = 1;
    // Subscribing after the construction is early enough: the constructor queues the seating
    // event, and it reaches the bus only when DispatchStateEvents drains the queue.
    Recorded<Events::PlayerAssignmentsChangedEvent> changes(*match->EventBus());
    match->DispatchStateEvents("Test");

    ASSERT_EQ(changes.events.size(), 1u);
    EXPECT_EQ(changes.events[0].Reason(), "OfflineInitialized");
    EXPECT_EQ(changes.events[0].EventId(), 1);
    EXPECT_EQ(changes.events[0].Assignments().size(), 4u);
    EXPECT_TRUE(log.Contains(
        "[Net] Publishing PlayerAssignmentsChangedEvent reason=OfflineInitialized, assignments=[{P1,Actor=null,Bot=False,"
        "User=LocalUser1}, {P2,Actor=null,Bot=True,User=Bot}, {P3,Actor=null,Bot=True,User=Bot}, {P4,Actor=null,Bot=True,"
        "User=Bot}]"));
}

TEST_F(NetworkKelvoLifecycleTest, OnlineControllerListensToTheRoomAndSeatsNobody) {
    auto client = FakeRoomsClient::InRoomAs(1, true);
    auto match = OnlineMatch(client.get());
    EXPECT_EQ(GameData::Mode(), "online");
    // The handler registered here is the one Dispose must take off again; the disposal test
    // expects the count to fall back to 0.
    EXPECT_EQ(client->HandlerCount(), 1u);
    EXPECT_TRUE(GameData::PlayerAssignments().empty());
    EXPECT_TRUE(match->IsGamePaused());
}

TEST_F(NetworkKelvoLifecycleTest, MasterTestFollowsTheRoomsClient) {
    // Each controller in this test is a temporary that is destroyed at the end of its own
    // statement, so no two of them exist together.
    EXPECT_TRUE(LocalMatch()->IsMasterPlayer());

    // Without a client the answer is a plain false, the same as for a client outside a room or one
    // that is not the master.
    EXPECT_FALSE(OnlineMatch(nullptr)->IsMasterPlayer());
    FakeRoomsClient signedOut;
    EXPECT_FALSE(OnlineMatch(&signedOut)->IsMasterPlayer());
    auto other = FakeRoomsClient::InRoomAs(2, false);
    EXPECT_FALSE(OnlineMatch(other.get())->IsMasterPlayer());
    auto master = FakeRoomsClient::InRoomAs(1, true);
    EXPECT_TRUE(OnlineMatch(master.get())->IsMasterPlayer());
}

// --- Phase loop --------------------------------------------------------------------------------------------

TEST_F(NetworkKelvoLifecycleTest, EachPhaseRunsItsStep) {
    // A missing phase and phase 0 both mean that no game has begun, so both lead to
    // InitializeNewGame.
    const std::vector<std::pair<std::optional<int>, std::string>> cases{
        {std::nullopt, "InitializeNewGame"}, {0, "InitializeNewGame"},    {1, "StartNewRound"},
        {2, "EngagementPhase"},              {3, "PlayCardsPhase"},       {4, "FinishTurn"},
        {5, "CountRoundScoresPhase"},        {6, "MatchEndPhase"},
    };
    auto match = LocalMatch();
    for (const auto& [phase, step] : cases) {
        // One controller serves all the cases, so the steps of the previous case must go before
        // the next comparison.
        match->steps.clear();
        GameData::GamePhase() = phase;
        match->AdvanceGamePhase();
        // The -100 appears only in the failure message. It stands for a missing phase and cannot
        // be mistaken for one of the listed phases 0 to 6.
        EXPECT_EQ(match->steps, std::vector<std::string>{step}) << "phase " << phase.value_or(-100);
    }
    // Eight cases give eight log lines. A step without a script leaves the phase alone and does
    // not call AdvanceGamePhase again, so nothing chains here.
    EXPECT_EQ(CountLines("AdvanceGamePhase()"), static_cast<int>(cases.size()));
    EXPECT_TRUE(match->IsRunning());
}

TEST_F(NetworkKelvoLifecycleTest, PhaseOutsideTheTableStopsTheController) {
    // The nearest values outside the table on either side: phases run from 0 to 6.
    for (int phase : {7, -1}) {
        auto match = LocalMatch();
        // Drops the lines of the construction, because the whole log is compared below.
        log.Clear();
        GameData::GamePhase() = phase;
        match->AdvanceGamePhase();
        EXPECT_FALSE(match->IsRunning());
        EXPECT_TRUE(match->steps.empty());
        // The driver keeps calling; each call says the same again.
        match->AdvanceGamePhase();
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"AdvanceGamePhase()", "Unknown game phase.",
                                                            "AdvanceGamePhase()", "Unknown game phase."}));
    }
}

TEST_F(NetworkKelvoLifecycleTest, ScenarioStartRunsOnceInsteadOfTheFirstStep) {
    auto match = LocalMatch();
    // The first call uses this flag up. The phase is still unset at the second call, which
    // therefore runs the ordinary first step.
    match->startGameFromScenario = true;
    match->AdvanceGamePhase();
    match->AdvanceGamePhase();
    EXPECT_EQ(match->steps, (std::vector<std::string>{"StartGameFromScenario singtest_1", "InitializeNewGame"}));
}

TEST_F(NetworkKelvoLifecycleTest, StepsThatNeedNoDecisionChainWithinOneCall) {
    auto match = LocalMatch();
    // The scripted step behaves like a real one: it sets the next phase and calls AdvanceGamePhase
    // itself. The calls nest, going from no phase to 1 and then to 2, all inside the single
    // StartGameHosted below.
    match->On("InitializeNewGame", [](ScriptedMatch& m) {
        GameData::GamePhase() = 1;
        m.AdvanceGamePhase();
    });
    match->On("StartNewRound", [](ScriptedMatch& m) {
        GameData::GamePhase() = 2;
        m.AdvanceGamePhase();
    });
    // The chain ends here because this script sets the waiting flag and makes no further call.
    match->On("EngagementPhase", [](ScriptedMatch& m) { m.SetWaitingForAction(true); });
    log.Clear();

    match->StartGameHosted();

    EXPECT_EQ(match->steps, (std::vector<std::string>{"InitializeNewGame", "StartNewRound", "EngagementPhase"}));
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(log.Messages().front(), "StartGameHosted()");
}

TEST_F(NetworkKelvoLifecycleTest, OnlineControllerWaitsForTheMastersStart) {
    auto client = FakeRoomsClient::InRoomAs(1, true);
    auto match = OnlineMatch(client.get());
    // An online controller is paused from its construction, and this call returns before it even
    // writes its log line.
    match->AdvanceGamePhase();
    EXPECT_TRUE(match->steps.empty());
    EXPECT_FALSE(log.Contains("AdvanceGamePhase()"));

    // On the master the start first lifts the pause, locally and in the room's properties, and
    // then runs the phase step. In the other order the step would still meet the pause and do
    // nothing.
    match->StartGameHosted();
    EXPECT_FALSE(match->IsGamePaused());
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::GameInProgress);
    EXPECT_EQ(match->steps, std::vector<std::string>{"InitializeNewGame"});
    ASSERT_FALSE(client->Room()->updates.empty());
    EXPECT_EQ(client->Room()->properties.at("GamePaused"), RoomValue(false));
}

TEST_F(NetworkKelvoLifecycleTest, OnlineStartOnAnotherClientNeitherResumesNorSteps) {
    auto client = FakeRoomsClient::InRoomAs(2, false);
    auto match = OnlineMatch(client.get());
    match->StartGameHosted();
    EXPECT_TRUE(match->IsGamePaused());
    EXPECT_TRUE(match->steps.empty());
    // No update at all may leave this client: lifting the pause for the room is the master's part.
    EXPECT_TRUE(client->Room()->updates.empty());
}

TEST_F(NetworkKelvoLifecycleTest, LocalControllerIgnoresThePauseFlag) {
    auto match = LocalMatch();
    // Without the pause flag set, the step below would prove nothing about ignoring it.
    ASSERT_TRUE(match->IsGamePaused());
    match->AdvanceGamePhase();
    EXPECT_EQ(match->steps, std::vector<std::string>{"InitializeNewGame"});
}

// --- Table pauses ----------------------------------------------------------------------------------------------

class TablePauseTest : public NetworkKelvoLifecycleTest {
protected:
    // The continuation captures the test fixture and ignores the controller it is given, so the
    // count can still be read after a controller has been destroyed.
    std::function<void(NetworkKelvo&)> Count() {
        return [this](NetworkKelvo&) { ++continued; };
    }
    int continued = 0;
};

TEST_F(TablePauseTest, ShortDelayContinuesWithinTheCall) {
    auto match = LocalMatch();
    // Zero and a negative delay both mean no wait. The continuation then runs before
    // RunAfterTablePause returns, and no task is left on the runner.
    for (int delay : {0, -5}) {
        match->SetTrickEndDelayMs(delay);
        match->SetRoundEndDelayMs(delay);
        continued = 0;
        match->RunAfterTablePause(NetworkKelvo::TablePause::TrickEnd, Count());
        match->RunAfterTablePause(NetworkKelvo::TablePause::RoundEnd, Count());
        EXPECT_EQ(continued, 2);
        EXPECT_FALSE(match->IsTablePauseInFlight());
        EXPECT_EQ(runner.PendingCount() + runner.DelayedCount(), 0u);
    }
}

TEST_F(TablePauseTest, TrickPauseComesBackThroughTheMainThreadQueueAfterItsDelay) {
    auto match = LocalMatch();
    match->RunAfterTablePause(NetworkKelvo::TablePause::TrickEnd, Count());
    EXPECT_TRUE(match->IsTablePauseInFlight());

    // One millisecond short of the default 2500. The frame shows that the continuation has not
    // been queued yet either.
    runner.Advance(TimeSpan::FromMilliseconds(2499));
    RunFrame();
    EXPECT_EQ(continued, 0);

    runner.Advance(TimeSpan::FromMilliseconds(1));
    // Due, but queued for the main thread: nothing runs on the pool.
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(kelvo_ai::MainThreadDispatcher::PendingCount(), 1u);
    RunFrame();
    EXPECT_EQ(continued, 1);
    // The pause stays in flight through the wait and the time in the queue, and ends with the
    // frame that runs the continuation.
    EXPECT_FALSE(match->IsTablePauseInFlight());
}

TEST_F(TablePauseTest, RoundPauseUsesItsOwnDelay) {
    auto match = LocalMatch();
    match->RunAfterTablePause(NetworkKelvo::TablePause::RoundEnd, Count());
    // Already longer than the trick's 2500 ms, so a round pause that used the trick's delay by
    // mistake would have continued by now.
    runner.Advance(TimeSpan::FromMilliseconds(2999));
    RunFrame();
    EXPECT_EQ(continued, 0);
    runner.Advance(TimeSpan::FromMilliseconds(1));
    RunFrame();
    EXPECT_EQ(continued, 1);
}

TEST_F(TablePauseTest, DelayIsReadWhenTheTaskStartsWaiting) {
    auto match = LocalMatch();
    // Changed before the task runs: the new value counts.
    match->RunAfterTablePause(NetworkKelvo::TablePause::TrickEnd, Count());
    // The task is scheduled but has not started. It starts inside Advance, reads 100 and is due
    // within the same step.
    match->SetTrickEndDelayMs(100);
    runner.Advance(TimeSpan::FromMilliseconds(100));
    RunFrame();
    EXPECT_EQ(continued, 1);

    // Changed once the task waits: the wait already under way counts.
    match->SetTrickEndDelayMs(2500);
    match->RunAfterTablePause(NetworkKelvo::TablePause::TrickEnd, Count());
    // Lets the task start and read its delay of 2500 ms without moving the clock. The 100 set next
    // comes too late for it.
    runner.RunPending();
    match->SetTrickEndDelayMs(100);
    runner.Advance(TimeSpan::FromMilliseconds(100));
    RunFrame();
    EXPECT_EQ(continued, 1);
    // 100 + 2400 makes up the 2500 ms the task began with, so the count now goes from 1 to 2.
    runner.Advance(TimeSpan::FromMilliseconds(2400));
    RunFrame();
    EXPECT_EQ(continued, 2);
}

TEST_F(TablePauseTest, ContinuationAfterDisposeOrDestructionDoesNothing) {
    // Two different endings: a disposed controller still exists and can be asked, while a
    // destroyed one must not be touched. The continuation has to notice both.
    auto disposed = LocalMatch();
    disposed->RunAfterTablePause(NetworkKelvo::TablePause::TrickEnd, Count());
    disposed->Dispose();

    auto destroyed = LocalMatch();
    destroyed->RunAfterTablePause(NetworkKelvo::TablePause::RoundEnd, Count());
    destroyed.reset();

    // Past both delays, 2500 and 3000 ms, so both tasks come due and both continuations get their
    // chance to run.
    runner.Advance(TimeSpan::FromSeconds(5));
    RunFrame();
    EXPECT_EQ(continued, 0);
    EXPECT_FALSE(disposed->IsTablePauseInFlight());
}

// --- Bot decisions --------------------------------------------------------------------------------------------

TEST_F(NetworkKelvoLifecycleTest, BotDecisionIsInFlightUntilItsAnswerHasRun) {
    auto match = LocalMatch();
    // A card decision is asked for the current player's seat. The trump decision in the next test
    // takes its seat from the engaged player instead.
    GameData::CurrentPlayer() = 3;
    match->BotPlayCard();
    ASSERT_EQ(bot.AskedDecisions().size(), 1u);
    EXPECT_EQ(bot.AskedDecisions()[0].kind, BotDecision::Kind::Card);
    EXPECT_EQ(bot.AskedDecisions()[0].seat, 3);
    EXPECT_TRUE(match->IsBotDecisionInFlight());

    int applied = 0;
    // Handing back only queues the answer. The decision counts as in flight until the frame has
    // applied it, so a start in between cannot ask the bot a second time.
    bot.HandBack([&applied](IBotMatch&) { ++applied; });
    EXPECT_TRUE(match->IsBotDecisionInFlight());
    RunFrame();
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(match->IsBotDecisionInFlight());
}

TEST_F(NetworkKelvoLifecycleTest, FailedBotDecisionEndsWithAWarning) {
    auto match = LocalMatch();
    GameData::EngagedPlayer() = 2;
    match->BotDecideFire();
    EXPECT_EQ(bot.AskedDecisions()[0].kind, BotDecision::Kind::Fire);
    EXPECT_EQ(bot.AskedDecisions()[0].seat, 2);
    bot.ReportFailure("no deal could be sampled");
    RunFrame();
    // A failure must end the decision just as an answer does. If it stayed in flight,
    // StartGameHosted would keep refusing to run the step and the match would stand still.
    EXPECT_FALSE(match->IsBotDecisionInFlight());
    EXPECT_TRUE(log.Contains("[NetworkKelvo] Bot decision failed: no deal could be sampled"));
}

TEST_F(NetworkKelvoLifecycleTest, BotAnswerAfterDestructionDoesNothing) {
    auto match = LocalMatch();
    match->BotDecideEngagement();
    int applied = 0;
    bot.HandBack([&applied](IBotMatch&) { ++applied; });
    // The answer is already in the queue when its controller goes, so the check for a living
    // controller has to happen when the answer runs, not when it is queued.
    match.reset();
    RunFrame();
    EXPECT_EQ(applied, 0);
}

TEST_F(NetworkKelvoLifecycleTest, WithoutABotFrontADecisionFailsAtOnce) {
    BotFrontLocator::SetCurrent(nullptr);
    auto match = LocalMatch();
    match->BotPlayCard();
    // No frame has run since the call: without a front the decision fails inside BotPlayCard
    // itself.
    EXPECT_FALSE(match->IsBotDecisionInFlight());
    EXPECT_TRUE(log.Contains("[NetworkKelvo] Bot decision failed: no bot front is installed"));
}

// --- StartGameHosted while something is in flight -------------------------------------------------------------

class StartGameHostedGuardTest : public NetworkKelvoLifecycleTest {};

TEST_F(StartGameHostedGuardTest, TrickPauseInFlightIsNotRunAgain) {
    auto match = LocalMatch();
    int collected = 0;
    match->On("FinishTurn", [&collected](ScriptedMatch& m) {
        m.SetWaitingForAction(true);
        m.RunAfterTablePause(NetworkKelvo::TablePause::TrickEnd, [&collected](NetworkKelvo& k) {
            ++collected;
            // The continuation releases the wait and moves on to phase 3, which is what the last
            // start in this test finds.
            k.SetWaitingForAction(false);
            GameData::GamePhase() = 3;
        });
    });
    GameData::GamePhase() = 4;
    match->AdvanceGamePhase();

    // The waiting flag alone would not hold this call back, since a wait for a human is simply
    // asked again. It is the pause in flight that stops it; otherwise FinishTurn would run twice
    // and the trick would be collected twice.
    match->StartGameHosted();
    EXPECT_EQ(match->steps, std::vector<std::string>{"FinishTurn"});

    runner.Advance(TimeSpan::FromMilliseconds(2500));
    RunFrame();
    EXPECT_EQ(collected, 1);
    match->StartGameHosted();
    EXPECT_EQ(match->steps, (std::vector<std::string>{"FinishTurn", "PlayCardsPhase"}));
}

TEST_F(StartGameHostedGuardTest, RoundPauseInFlightIsNotRunAgain) {
    auto match = LocalMatch();
    match->On("CountRoundScoresPhase", [](ScriptedMatch& m) {
        m.SetWaitingForAction(true);
        // The clock is not moved in this test, so the empty continuation does not run and the
        // pause is still in flight at both starts.
        m.RunAfterTablePause(NetworkKelvo::TablePause::RoundEnd, [](NetworkKelvo&) {});
    });
    GameData::GamePhase() = 5;
    match->AdvanceGamePhase();
    match->StartGameHosted();
    match->StartGameHosted();
    EXPECT_EQ(match->steps, std::vector<std::string>{"CountRoundScoresPhase"});
}

TEST_F(StartGameHostedGuardTest, BotDecisionInFlightIsNotStartedTwice) {
    for (bool rejectedOrFailed : {false, true}) {
        auto match = LocalMatch();
        match->On("PlayCardsPhase", [](ScriptedMatch& m) {
            m.SetWaitingForAction(true);
            m.BotPlayCard();
        });
        GameData::GamePhase() = 3;
        match->AdvanceGamePhase();
        match->StartGameHosted();
        EXPECT_EQ(match->steps.size(), 1u);

        // The answer ends the decision even when the move it carries changes nothing.
        if (rejectedOrFailed) {
            bot.ReportFailure();
        } else {
            bot.HandBack([](IBotMatch&) {});
        }
        RunFrame();
        // The phase is still 3 and nothing is in flight any more, so the same step runs again and
        // the count goes from 1 to 2.
        match->StartGameHosted();
        EXPECT_EQ(match->steps.size(), 2u);
        // The second step asked the bot once more. Answering it here leaves no open decision in
        // the shared bot front for the next round of the loop.
        bot.HandBack([](IBotMatch&) {});
        RunFrame();
    }
}

TEST_F(StartGameHostedGuardTest, HumansTrumpIsAskedForAgainWithoutANewAward) {
    auto match = LocalMatch();
    // The bidding is won by seat 1, the local human, but no trump is set. Running the phase's own
    // step would award the bidding again, so the start goes straight to ChooseFire.
    GameData::GamePhase() = 2;
    GameData::EngagedPlayer() = 1;
    match->SetWaitingForAction(true);
    match->StartGameHosted();
    EXPECT_EQ(match->steps, std::vector<std::string>{"ChooseFire"});

    // Once the trump is known, the bidding phase's step is the one to run.
    GameData::PartFire() = 'O';
    match->StartGameHosted();
    EXPECT_EQ(match->steps, (std::vector<std::string>{"ChooseFire", "EngagementPhase"}));
}

TEST_F(StartGameHostedGuardTest, WaitingForAHumanAsksAgain) {
    auto match = LocalMatch();
    GameData::GamePhase() = 3;
    // Waiting for a human leaves neither a pause nor a bot decision in flight, so running the step
    // again is how the question gets repeated.
    match->SetWaitingForAction(true);
    match->StartGameHosted();
    EXPECT_EQ(match->steps, std::vector<std::string>{"PlayCardsPhase"});
}

TEST_F(StartGameHostedGuardTest, OnlineStartStillResumesWhileAPauseIsInFlight) {
    auto client = FakeRoomsClient::InRoomAs(1, true);
    auto match = OnlineMatch(client.get());
    // Needed for the setup: a paused online controller would not run FinishTurn, and there would
    // be no table pause to test against.
    match->SetLocalPauseState(false);
    match->On("FinishTurn", [](ScriptedMatch& m) {
        m.RunAfterTablePause(NetworkKelvo::TablePause::TrickEnd, [](NetworkKelvo&) {});
    });
    GameData::GamePhase() = 4;
    match->AdvanceGamePhase();
    match->SetLocalPauseState(true);
    GameData::LifecycleState() = GameLifecycleState::GamePaused;

    // Resuming comes before the check for something in flight. The flag, the lifecycle state and
    // the room's property all change, yet FinishTurn is not run a second time.
    match->StartGameHosted();
    EXPECT_FALSE(match->IsGamePaused());
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::GameInProgress);
    EXPECT_EQ(client->Room()->properties.at("GamePaused"), RoomValue(false));
    EXPECT_EQ(match->steps, std::vector<std::string>{"FinishTurn"});
}

TEST_F(StartGameHostedGuardTest, PhaseStepItselfStaysUnguarded) {
    auto match = LocalMatch();
    match->On("FinishTurn", [](ScriptedMatch& m) {
        m.RunAfterTablePause(NetworkKelvo::TablePause::TrickEnd, [](NetworkKelvo&) {});
    });
    GameData::GamePhase() = 4;
    match->AdvanceGamePhase();
    // The guard belongs to StartGameHosted. AdvanceGamePhase runs the step again even with a pause
    // in flight, so whoever calls it directly must know that the step is due.
    match->AdvanceGamePhase();
    EXPECT_EQ(match->steps.size(), 2u);
}

// --- Disposal -----------------------------------------------------------------------------------------------------

TEST_F(NetworkKelvoLifecycleTest, DisposeStopsAndReleasesOnce) {
    auto client = FakeRoomsClient::InRoomAs(1, true);
    auto match = OnlineMatch(client.get());
    match->EnqueueMatchStartedEvent();
    Recorded<Events::MatchStartedEvent> started(*match->EventBus());

    match->Dispose();
    // The second call must change nothing; the counts of 1 below show that the cleanup ran once.
    match->Dispose();

    EXPECT_FALSE(match->IsRunning());
    EXPECT_TRUE(match->IsDisposed());
    EXPECT_EQ(client->HandlerCount(), 0u);
    EXPECT_EQ(CountLines("[NetworkKelvo] Dispose() called - stopping game loop and cleaning up"), 1);
    EXPECT_EQ(CountLines("[NetworkKelvo] Dispose() complete"), 1);
    // Events still queued are never published.
    match->DispatchStateEvents("AfterDispose");
    EXPECT_TRUE(started.events.empty());
    EXPECT_TRUE(match->EventQueue().PendingNetworkEvents().empty());
}

TEST_F(NetworkKelvoLifecycleTest, DisposeFlushesARoundInProgressWhereTheMatchRuns) {
    struct Case {
        bool local;
        bool master;
        bool dealt;
        bool flushes;
    };
    // A flush needs dealt cards and a controller that runs the match, which is a local one or the
    // online master. The second case fails on the cards, the fourth on the master. For the local
    // cases the client is created but not used.
    for (const Case& c : {Case{true, true, true, true}, Case{true, true, false, false}, Case{false, true, true, true},
                          Case{false, false, true, false}}) {
        auto client = FakeRoomsClient::InRoomAs(1, c.master);
        auto match = c.local ? LocalMatch() : OnlineMatch(client.get());
        match->EventBus()->Publish(Events::MatchStartedEvent(1, 1, Guid::NewGuid()));
        if (c.dealt) match->EventBus()->Publish(Events::CardsDealtEvent(2, 1, 1, std::nullopt, "StateSequence:1", ""));
        log.Clear();
        match->Dispose();
        EXPECT_EQ(log.Contains("[NetworkKelvo] Flushing partial checkpoint before dispose"), c.flushes)
            << c.local << c.master << c.dealt;
        // The controller's line and the exporter's must appear together or not at all.
        EXPECT_EQ(log.Contains("[GameHistoryExporter] Flushing partial checkpoint for round 1."), c.flushes);
    }
}

TEST_F(NetworkKelvoLifecycleTest, AControllerDisposedAfterItsTableIsGoneSendsNoCheckpointThroughIt) {
    // Held by pointer so that the test can destroy the table while the controller built on it is
    // still alive.
    auto table = std::make_unique<FakeGameManager>();
    auto match = LocalMatch(table.get());
    match->EventBus()->Publish(Events::MatchStartedEvent(1, 1, Guid::NewGuid()));
    match->EventBus()->Publish(Events::CardsDealtEvent(2, 1, 1, std::nullopt, "StateSequence:1", ""));
    // The table's scene object goes first, as it can at quit.
    table.reset();
    log.Clear();
    match->Dispose();
    // The exporter still flushes as usual. It is the sink that finds the table gone and drops the
    // post, since its runner was the table's host.
    EXPECT_TRUE(log.Contains("[GameHistoryExporter] Flushing partial checkpoint for round 1."));
    EXPECT_TRUE(log.Contains("[AzureGameHistorySink] Skipping checkpoint post (the table is gone): RoundId=1"));
    EXPECT_FALSE(log.Contains("[AzureGameHistorySink] Posting round checkpoint"));
}

TEST_F(NetworkKelvoLifecycleTest, DisposedTelemetryNoLongerHearsTheBus) {
    // The test keeps its own share of the bus, so it can go on publishing after the controller has
    // been disposed.
    auto bus = std::make_shared<Events::GameEventBus>();
    auto match = LocalMatch(nullptr, bus);
    match->Dispose();
    bus->Publish(Events::MatchStartedEvent(1, 1, Guid::NewGuid()));
    bus->Publish(Events::CardsDealtEvent(2, 1, 1, std::nullopt, "", ""));
    // These two events open a round that a listening exporter would hold as unflushed data, as the
    // checkpoint tests above show. False therefore means that it no longer listens.
    EXPECT_FALSE(match->historyExporter->HasUnflushedData());
    EXPECT_FALSE(log.Contains("[GameDataBuffer]"));
    // The history stays readable.
    EXPECT_EQ(match->History()->Header().GameId(), match->CurrentSessionId());
}

}  // namespace
}  // namespace kelvo_game_logic::testing
