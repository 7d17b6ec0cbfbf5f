// The history recorder on a match controller's bus: the queue before a session's first deal, the deal's fresh
// start, the checks of event ids, the metadata each event leaves, and the round-start text of a deal.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "game_model/events/game_event_bus.h"
#include "game_model/seat_field_codec.h"
#include "match/deal_fixture.h"
#include "platform/core/errors.h"
#include "telemetry/game_history_recorder.h"

namespace kelvo_game_logic::testing {
namespace {

namespace Logging = Infrastructure::Logging;
using Logging::GameHistoryRecorder;
using Logging::GameMoveType;
using Logging::GameStack;
using Logging::GameStackHeader;
using kelvo::platform::Guid;
using kelvo::platform::InvalidOperationException;

// Types are listed in stack order, so comparing the result checks order and count together.
std::vector<GameMoveType> TypesOf(const GameStack& stack) {
    std::vector<GameMoveType> types;
    for (const auto& move : stack.Moves()) types.push_back(move->MoveType());
    return types;
}

// Returns the exception's message, or a fixed marker when the action completes. A call that
// wrongly succeeds then shows up as a plain mismatch in the caller's comparison.
std::string Raised(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// --- a running controller -------------------------------------------------------------------------------

class HistoryOfAMatchTest : public DealTest {};

TEST_F(HistoryOfAMatchTest, EventsBeforeTheFirstDealFollowItsInitialStateWithTheDealsSnapshot) {
    StartLocal(4);
    const GameStack& stack = *match->History();

    // The seating, the first seat and the match start came in an earlier publication than the deal.
    EXPECT_EQ(TypesOf(stack), (std::vector<GameMoveType>{GameMoveType::GameStart, GameMoveType::PlayerAssignmentsChanged,
                                                         GameMoveType::ActivePlayerChanged, GameMoveType::MatchStarted,
                                                         GameMoveType::CardsDealt, GameMoveType::ActivePlayerChanged,
                                                         GameMoveType::RoundStarted}));
    const auto& initial = *stack.Moves()[0];
    // The initial state carries the game's current sequence, and the queued moves after it keep
    // the lower ones they were published with. Sequences therefore do not simply rise along the
    // stack.
    EXPECT_EQ(initial.StateSequence(), GameData::StateSequence());
    for (int i = 1; i <= 3; ++i) {
        const auto& queued = *stack.Moves()[static_cast<size_t>(i)];
        EXPECT_LT(queued.StateSequence(), initial.StateSequence()) << i;
        // Taken when the deal flushed the queue, not when the event came.
        EXPECT_EQ(queued.SerializedGameData(), initial.SerializedGameData()) << i;
        // The sequence inside the snapshot text is the deal's, so for a queued move it is higher
        // than the record's own StateSequence. Code that restores from such a record gets the
        // state at the deal.
        EXPECT_EQ(GameData::ExtractStateSequence(queued.SerializedGameData()), initial.StateSequence()) << i;
    }
    // The match start was queued before the deal, and its metadata must survive the flush
    // unchanged.
    EXPECT_EQ(*stack.Moves()[3]->Metadata().TryGet("SessionId"), match->CurrentSessionId().ToString("N"));

    // The initial state always names a header; the deal's own record only a header that is there.
    EXPECT_EQ(*initial.Metadata().TryGet("Header"), "");
    const auto& deal = *stack.Moves()[4];
    EXPECT_FALSE(deal.Metadata().ContainsKey("Header"));
    EXPECT_EQ(*deal.Metadata().TryGet("Hands"), "4");
    ASSERT_TRUE(deal.Metadata().ContainsKey("RoundStart"));
    // The initial state and the deal's own record carry the same round-start text, so either one
    // can be read for it.
    EXPECT_EQ(*deal.Metadata().TryGet("RoundStart"), *initial.Metadata().TryGet("RoundStart"));
    const auto roundStart = nlohmann::json::parse(*deal.Metadata().TryGet("RoundStart"));
    EXPECT_EQ(roundStart["playerDecks"].size(), 4u);
    EXPECT_EQ(roundStart["playerAssignments"][0]["userId"], "LocalUser1");

    // Construction, the new session and the deal each started the stack.
    EXPECT_EQ(stack.ResetVersion(), 3);
    // Repeated calls hand out the same stack, not a copy, which is why the next test can keep one
    // handle across a new deal.
    EXPECT_TRUE(match->History() == match->History());
}

TEST_F(HistoryOfAMatchTest, ANewDealDropsWhatCameSinceThePreviousOneAndABlankOneChangesNothing) {
    StartLocal(4);
    auto& bus = *match->EventBus();
    // This gives the stack a last record with a recognisable event id, 90, that the next accepted
    // deal has to drop.
    bus.Publish(Events::RoundStartedEvent(90, GameData::StateSequence(), 2, 3, 100, u'C', std::nullopt));
    const auto stack = match->History();
    ASSERT_EQ(stack->Latest()->MoveType(), GameMoveType::RoundStarted);
    EXPECT_EQ(*stack->Latest()->Metadata().TryGet("EventId"), "90");
    // Count and version are copied as numbers because the stack behind the handle is changed in
    // place by a later deal.
    const int32_t count = stack->MoveCount();
    const int32_t resets = stack->ResetVersion();

    // A deal without snapshot text is refused before the stack is touched.
    EXPECT_EQ(Raised([&] { bus.Publish(Events::CardsDealtEvent(91, GameData::StateSequence(), 1, std::nullopt, " ", "")); }),
              "CardsDealtEvent did not include serialized GameData.");
    EXPECT_EQ(stack->MoveCount(), count);
    EXPECT_EQ(stack->ResetVersion(), resets);

    bus.Publish(Events::CardsDealtEvent(92, GameData::StateSequence(), 1, std::nullopt, GameData::Serialize(), "H1"));
    // Nothing was waiting in the queue, so only the initial state and the deal are left. The old
    // handle shows them, which proves that the stack was reset and not replaced.
    EXPECT_EQ(TypesOf(*stack), (std::vector<GameMoveType>{GameMoveType::GameStart, GameMoveType::CardsDealt}));
    EXPECT_EQ(stack->ResetVersion(), resets + 1);
    EXPECT_EQ(*stack->Moves()[1]->Metadata().TryGet("Header"), "H1");
    // This deal passes no value for its fourth argument, and Hands is still written, as 0.
    EXPECT_EQ(*stack->Moves()[1]->Metadata().TryGet("Hands"), "0");
}

TEST_F(HistoryOfAMatchTest, AnInvalidSequenceEndsThePublicationAndTheDrainLogsIt) {
    StartLocal(4);
    const int32_t count = match->History()->MoveCount();
    // StateSequence returns a reference to the shared value, so this assignment makes the next
    // event carry 0, which the recorder refuses as not positive.
    GameData::StateSequence() = 0;
    // Moves the turn to the next of four seats, with seat 4 wrapping to 1 and an absent player
    // counted as 1, so 2 follows. The seat must change for there to be a turn event to deliver.
    match->SetCurrentPlayer(GameData::CurrentPlayer().value_or(1) % 4 + 1, "TurnAdvance");
    match->DispatchStateEvents("History");
    // Unlike a direct Publish, the dispatch catches the recorder's exception and logs it with the
    // caller's name, here History.
    EXPECT_TRUE(log.Contains("Error publishing game event (caller: History): ActivePlayerChangedEvent delivered an "
                             "invalid StateSequence. StateSequence must be positive."));
    // The sequence is checked before anything is recorded, so the refused event leaves no record.
    EXPECT_EQ(match->History()->MoveCount(), count);
}

// --- a bus of its own -----------------------------------------------------------------------------------

class GameHistoryRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelvo::platform::Clock::SetCurrent(&clock);
        // The sequence is static and shared between tests, so each one starts from a known
        // positive value. It matches the 3 that Deal puts on its event.
        GameData::StateSequence() = 3;
    }
    void TearDown() override {
        // The recorder is released while the bus and the clock still exist, instead of waiting for
        // the members to be destroyed.
        recorder.reset();
        kelvo::platform::Clock::SetCurrent(nullptr);
    }

    // Each call is counted, even one that gives no header, so the counter tells how often the
    // recorder asked. The count also becomes the header's third argument, which makes successive
    // headers differ.
    std::optional<GameStackHeader> NextHeader() {
        ++headers;
        if (giveNoHeader) return std::nullopt;
        return GameStackHeader(Guid::NewGuid(), "LOCAL", std::to_string(headers));
    }

    // This deal really goes through the bus, so the recorder resets its stack, flushes its queue
    // and asks the factory for a header.
    void Deal(std::string header = "") {
        bus->Publish(Events::CardsDealtEvent(1, 3, 1, std::nullopt, GameData::Serialize(), std::move(header)));
    }

    // The stack pointer must not be null here, since it is dereferenced without a check.
    const GameStack& Stack() const { return *recorder->GetGameStack(); }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::LogCapture log;
    std::shared_ptr<Events::GameEventBus> bus = std::make_shared<Events::GameEventBus>();
    int headers = 0;
    bool giveNoHeader = false;
    // Declared last because its constructor already calls NextHeader, which uses the counter and
    // the flag above; those have to be initialised by then.
    std::unique_ptr<GameHistoryRecorder> recorder =
        std::make_unique<GameHistoryRecorder>(bus, [this] { return NextHeader(); });
};

TEST_F(GameHistoryRecorderTest, InvalidIdsAreRefusedInOrderNamingTheEvent) {
    struct Case {
        std::function<void()> publish;
        std::string message;
    };
    const std::string moveId = " delivered an invalid MoveId. MoveId must be positive.";
    const std::string sequence = " delivered an invalid StateSequence. StateSequence must be positive.";
    // Each row breaks one rule or several at once, so the message shows which check comes first.
    // In the first row both ids are 0 and the move id is named; only with move id 1 is the
    // sequence reached. Events without a move id, such as a match start or a round end, are
    // checked for the sequence alone.
    const std::vector<Case> cases{
        {[&] { bus->Publish(Events::TrickWonEvent(1, 0, 0, 1, 0, std::nullopt, 0)); }, "TrickWonEvent" + moveId},
        {[&] { bus->Publish(Events::TrickWonEvent(1, 0, 1, 1, 0, std::nullopt, 0)); }, "TrickWonEvent" + sequence},
        {[&] { bus->Publish(Events::MatchStartedEvent(1, 0, Guid::NewGuid())); }, "MatchStartedEvent" + sequence},
        {[&] { bus->Publish(Events::RoundEndedEvent(1, -1, std::nullopt, 1, std::nullopt)); }, "RoundEndedEvent" + sequence},
        {[&] { bus->Publish(Events::EngagementDeclaredEvent(1, 2, -5, 1, "Pass", 0, 1, "", true, "")); },
         "EngagementDeclaredEvent" + moveId},
        // The deal's snapshot text is checked first.
        {[&] { bus->Publish(Events::CardsDealtEvent(1, 0, 0, std::nullopt, "", "")); },
         "CardsDealtEvent did not include serialized GameData."},
        {[&] { bus->Publish(Events::CardsDealtEvent(1, 0, 0, std::nullopt, "Mode:local", "")); }, "CardsDealtEvent" + moveId},
        {[&] { bus->Publish(Events::CardsDealtEvent(1, 0, 2, std::nullopt, "Mode:local", "")); }, "CardsDealtEvent" + sequence},
    };
    for (const Case& c : cases) {
        try {
            c.publish();
            ADD_FAILURE() << c.message;
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Before the first deal an accepted event would wait in the queue, so an empty queue shows
    // that each refusal came before queuing. The version of 1 is from construction, so the refused
    // deals did not reset the stack either.
    EXPECT_TRUE(recorder->PendingMoves().empty());
    EXPECT_EQ(Stack().ResetVersion(), 1);
}

TEST_F(GameHistoryRecorderTest, EachEventLeavesItsKeysInOrder) {
    // Until a deal arrives, events are queued and not put on the stack. Dealing first lets each
    // case below find its record as the latest one.
    Deal();
    // The second seat has neither actor number nor user id, and the second trick card below has no
    // card text. Both must leave an empty field, as in 2,,True, and 3:, so that the positions of
    // the other fields stay fixed.
    const std::vector<Events::PlayerAssignmentSnapshot> seats{
        Events::PlayerAssignmentSnapshot(1, 7, false, "u1", "Ana", BotStatus::Unlocked),
        Events::PlayerAssignmentSnapshot(2, std::nullopt, true, std::nullopt, "Bot 2", BotStatus::Locked)};
    const std::vector<Events::TrickCardSnapshot> trick{Events::TrickCardSnapshot(2, "7C"),
                                                       Events::TrickCardSnapshot(3, std::nullopt)};
    struct Case {
        std::string name;
        std::function<void()> publish;
        GameMoveType type;
        std::vector<std::string> keys;
        std::vector<std::pair<std::string, std::string>> values;
    };
    // Events with a move id write it between the sequence and the event type; the others go
    // straight from one to the other.
    const std::vector<std::string> plain{"EventId", "StateSequence", "EventType"};
    const std::vector<std::string> move{"EventId", "StateSequence", "MoveId", "EventType"};
    // The head is taken by value, so extending it leaves the two shared lists unchanged for the
    // next row.
    const auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Keys are given in full, values only where their form matters. An absent number or list drops
    // its key, while an absent text keeps it with an empty value, and AssignmentCount is written
    // as 0. Lists join with commas and rows with semicolons, so {100, 0} and {0, 90} give
    // 100,0;0,90. A bid is stored as EngagementTrailUpdated although EventType still names the
    // declared event.
    const std::vector<Case> cases{
        {"match started", [&] { bus->Publish(Events::MatchStartedEvent(11, 4, Guid::NewGuid())); },
         GameMoveType::MatchStarted, with(plain, {"SessionId"}), {{"EventId", "11"}, {"StateSequence", "4"},
                                                                  {"EventType", "MatchStartedEvent"}}},
        {"round started, all set",
         [&] { bus->Publish(Events::RoundStartedEvent(12, 4, 2, 3, 120, u'E', seats)); }, GameMoveType::RoundStarted,
         with(plain, {"PartNumber", "PartFirstPlayer", "PartValue", "PartFire", "AssignmentCount"}),
         {{"PartValue", "120"}, {"PartFire", "E"}, {"AssignmentCount", "2"}}},
        {"round started, bare", [&] { bus->Publish(Events::RoundStartedEvent(13, 4, 1, 1, std::nullopt, std::nullopt, std::nullopt)); },
         GameMoveType::RoundStarted, with(plain, {"PartNumber", "PartFirstPlayer", "AssignmentCount"}),
         {{"AssignmentCount", "0"}}},
        {"card played in a trick",
         [&] { bus->Publish(Events::CardPlayedEvent(14, 4, 3, 2, "7C", 1, trick, 9, "u2", false, "Bo")); },
         GameMoveType::CardPlayed, with(move, {"PlayerId", "CardId", "TrickIndex", "RemainingHandCount", "TrickCards"}),
         {{"MoveId", "3"}, {"CardId", "7C"}, {"TrickCards", "2:7C;3:"}}},
        {"card played, no trick",
         [&] { bus->Publish(Events::CardPlayedEvent(15, 4, 4, 2, std::nullopt, 0, std::nullopt, 9, "", true, "")); },
         GameMoveType::CardPlayed, with(move, {"PlayerId", "CardId", "TrickIndex", "RemainingHandCount"}),
         {{"CardId", ""}}},
        {"trick won", [&] { bus->Publish(Events::TrickWonEvent(16, 4, 5, 3, 1, trick, 21)); }, GameMoveType::TrickWon,
         with(move, {"WinnerPlayerId", "TrickIndex", "TrickPoints", "CollectedCards"}), {{"CollectedCards", "2:7C;3:"}}},
        {"trick won, no cards", [&] { bus->Publish(Events::TrickWonEvent(17, 4, 6, 3, 1, std::nullopt, 0)); },
         GameMoveType::TrickWon, with(move, {"WinnerPlayerId", "TrickIndex", "TrickPoints"}), {}},
        {"active player", [&] { bus->Publish(Events::ActivePlayerChangedEvent(18, 4, 2, std::nullopt)); },
         GameMoveType::ActivePlayerChanged, with(plain, {"PlayerId", "Reason"}), {{"Reason", ""}}},
        {"round score", [&] { bus->Publish(Events::RoundScoreUpdatedEvent(19, 4, 3, std::vector<int32_t>{40, 12}, 20, true)); },
         GameMoveType::RoundScoreUpdated, with(plain, {"TrickIndex", "TotalSungPoints", "HasSungThisTurn", "PartScore"}),
         {{"HasSungThisTurn", "True"}, {"PartScore", "40,12"}}},
        {"round score, none yet", [&] { bus->Publish(Events::RoundScoreUpdatedEvent(20, 4, 0, std::nullopt, 0, false)); },
         GameMoveType::RoundScoreUpdated, with(plain, {"TrickIndex", "TotalSungPoints", "HasSungThisTurn"}),
         {{"HasSungThisTurn", "False"}}},
        {"round ended", [&] { bus->Publish(Events::RoundEndedEvent(21, 4, std::vector<int32_t>{90, 40}, 1, std::nullopt)); },
         GameMoveType::RoundEnded, with(plain, {"WinnerTeamId", "PartScore"}), {{"PartScore", "90,40"}}},
        {"round ended, no score", [&] { bus->Publish(Events::RoundEndedEvent(22, 4, std::nullopt, 2, std::nullopt)); },
         GameMoveType::RoundEnded, with(plain, {"WinnerTeamId"}), {{"WinnerTeamId", "2"}}},
        {"score summary",
         [&] { bus->Publish(Events::ScoreSummaryUpdatedEvent(23, 4, std::vector<std::vector<int32_t>>{{100, 0}, {0, 90}})); },
         GameMoveType::ScoreSummaryUpdated, with(plain, {"MatchScores"}), {{"MatchScores", "100,0;0,90"}}},
        {"score summary, empty", [&] { bus->Publish(Events::ScoreSummaryUpdatedEvent(24, 4, std::nullopt)); },
         GameMoveType::ScoreSummaryUpdated, plain, {}},
        {"sing", [&] { bus->Publish(Events::SingDeclaredEvent(25, 4, 7, 1, u'O', 40, 60, "u1", false, "Ana")); },
         GameMoveType::SingDeclared, with(move, {"PlayerId", "SingColor", "PointsAwarded", "TotalSungPoints"}),
         {{"SingColor", "O"}, {"TotalSungPoints", "60"}}},
        {"seating", [&] { bus->Publish(Events::PlayerAssignmentsChangedEvent(26, 4, seats, "Joined")); },
         GameMoveType::PlayerAssignmentsChanged, with(plain, {"Reason", "Assignments"}),
         {{"Assignments", "1,7,False,u1;2,,True,"}}},
        {"seating, nobody", [&] { bus->Publish(Events::PlayerAssignmentsChangedEvent(27, 4, std::nullopt, std::nullopt)); },
         GameMoveType::PlayerAssignmentsChanged, with(plain, {"Reason"}), {}},
        {"bid", [&] { bus->Publish(Events::EngagementDeclaredEvent(28, 4, 8, 2, "Buy 90", 90, 2, "u2", false, "Bo")); },
         GameMoveType::EngagementTrailUpdated,
         with(move, {"PlayerId", "Decision", "CurrentHighestBid", "BiddingOrderIndex"}),
         {{"Decision", "Buy 90"}, {"EventType", "EngagementDeclaredEvent"}}},
    };
    for (const Case& c : cases) {
        const int32_t before = Stack().MoveCount();
        c.publish();
        // Stopping here keeps the checks below from reading an older record when the event left
        // none.
        ASSERT_EQ(Stack().MoveCount(), before + 1) << c.name;
        const auto& record = *Stack().Latest();
        EXPECT_EQ(record.MoveType(), c.type) << c.name;
        // The events carry 4 while the game's own sequence is 3, so this proves that the record
        // takes the event's number.
        EXPECT_EQ(record.StateSequence(), 4) << c.name;
        // The whole key list is compared, so an extra key or a changed order fails as well as a
        // lost one.
        EXPECT_EQ(record.Metadata().Keys(), c.keys) << c.name;
        for (const auto& [key, value] : c.values) {
            // The key must be present before the lookup is dereferenced on the next line.
            ASSERT_TRUE(record.Metadata().ContainsKey(key)) << c.name << " " << key;
            EXPECT_EQ(*record.Metadata().TryGet(key), value) << c.name << " " << key;
        }
    }

    // The deal's own two records.
    Deal("  ");
    EXPECT_EQ(Stack().Moves()[0]->Metadata().Keys(),
              (std::vector<std::string>{"EventId", "StateSequence", "MoveId", "Header", "EventType", "RoundStart"}));
    EXPECT_EQ(Stack().Moves()[1]->Metadata().Keys(),
              (std::vector<std::string>{"EventId", "StateSequence", "MoveId", "EventType", "Hands", "RoundStart"}));
    EXPECT_EQ(*Stack().Moves()[0]->Metadata().TryGet("Header"), "  ");
}

TEST_F(GameHistoryRecorderTest, ANewSessionEmptiesTheQueue) {
    // No deal has come yet, so this event and the next wait in the queue instead of reaching the
    // stack.
    bus->Publish(Events::MatchStartedEvent(1, 2, Guid::NewGuid()));
    bus->Publish(Events::ActivePlayerChangedEvent(2, 2, 1, "NewGameStart"));
    ASSERT_EQ(recorder->PendingMoves().size(), 2u);
    // A queued move has no snapshot yet, but it already holds its own sequence, 2, which it would
    // keep when a deal flushes it.
    EXPECT_FALSE(recorder->PendingMoves()[0].SerializedGameData.has_value());
    EXPECT_EQ(recorder->PendingMoves()[1].StateSequence, 2);

    recorder->BeginNewSession();
    EXPECT_TRUE(recorder->PendingMoves().empty());
    Deal();
    // Had the queue survived the new session, the match start and the turn change would follow the
    // initial state here.
    EXPECT_EQ(TypesOf(Stack()), (std::vector<GameMoveType>{GameMoveType::GameStart, GameMoveType::CardsDealt}));
    // The factory is asked once at construction, once for the new session and once for the deal.
    EXPECT_EQ(headers, 3);

    // A factory that gives no header: the reset refuses it.
    giveNoHeader = true;
    // The refusal comes out of BeginNewSession as a null argument error, so the caller of a new
    // session has to expect it when the factory can return nothing.
    try {
        recorder->BeginNewSession();
        ADD_FAILURE() << "a session without header";
    } catch (const kelvo::platform::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "header");
    }
}

// --- the round-start text -------------------------------------------------------------------------------

TEST_F(GameHistoryRecorderTest, RoundStartTextOfAPlainSnapshotIsWrittenAsIs) {
    // Spaces around the cards are trimmed, and the empty hand between the two semicolons stays as
    // [] so that later hands keep their position. The last assignment, a lone 3, has too few
    // fields and is dropped. Seat 2 loses its empty actor, user and nickname fields, and records
    // such as PlayedDeck and CurrentPlayer do not reach the text.
    const std::string snapshot =
        "StateSequence:4|Mode:local|GamePhase:2|PartFirstPlayer:2|PlayedDeck:null|PlayerDecks: 1O -3C;;12B|"
        "PlayerAssignments:1,False,5,u1,Ana,0;;2,True,,,,1;3|CurrentPlayer:2|LifecycleState:1";
    EXPECT_EQ(GameHistoryRecorder::BuildRoundStartJson(snapshot, "hdr"),
              "{\"partFirstPlayer\":2,\"playerDecks\":[[\"1O\",\"3C\"],[],[\"12B\"]],\"playerAssignments\":["
              "{\"logicalPlayerId\":1,\"isBot\":false,\"actorNumber\":5,\"userId\":\"u1\",\"nickname\":\"Ana\"},"
              "{\"logicalPlayerId\":2,\"isBot\":true}],\"header\":\"hdr\"}");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GameHistoryRecorderTest, RoundStartTextOfAHostileSeatRowIsStillJsonWithTheSameValues) {
    // The texts contain the separators of the snapshot as well as characters JSON has to escape,
    // so they pass through two layers of encoding and must come back equal.
    const std::string nickname = std::string("Ana, \"the\" \\ boss\x01|:;");
    const std::string userId = "id\t\"7\"";
    struct Case {
        std::string actorField;
        std::optional<int64_t> actorNumber;
    };
    // The actor field is written without quotes in the JSON, so it may only appear if it reads as
    // a whole number. A leading space and a minus sign are accepted, as 12 and -3 show; a word, an
    // object or a number with trailing text drops the key.
    for (const Case& c : {Case{"7}", std::nullopt}, Case{"{\"x\":1}", std::nullopt}, Case{"true", std::nullopt},
                          Case{" 12", 12}, Case{"-3", -3}}) {
        // User id and nickname are encoded as a seat row requires, but the actor field goes in raw
        // so that the builder meets the bad text itself.
        const std::string snapshot = "Mode:online|PlayerAssignments:1,False," + c.actorField + "," +
                                     SeatFieldCodec::Encode(userId) + "," + SeatFieldCodec::Encode(nickname) + ",0";
        const auto text = GameHistoryRecorder::BuildRoundStartJson(snapshot, "h\n\"1\"");
        ASSERT_TRUE(text) << c.actorField;
        const auto json = nlohmann::json::parse(*text);
        // Just the assignments and the header may stand at the top level. A third member would
        // mean that some field's text had broken out of its place.
        ASSERT_EQ(json.size(), 2u) << *text;
        const auto& seat = json["playerAssignments"].at(0);
        EXPECT_EQ(seat.contains("actorNumber"), c.actorNumber.has_value()) << *text;
        if (c.actorNumber) {
            EXPECT_EQ(seat["actorNumber"].get<int64_t>(), *c.actorNumber);
        }
        EXPECT_EQ(seat["userId"], userId);
        EXPECT_EQ(seat["nickname"], nickname);
        // Seat number, bot flag, user id and nickname make four members, and a valid actor number
        // makes five. The count catches stray keys that the single lookups would miss.
        EXPECT_EQ(seat.size(), c.actorNumber ? 5u : 4u);
        EXPECT_EQ(json["header"], "h\n\"1\"");
    }
}

TEST_F(GameHistoryRecorderTest, RoundStartTextWarnsWhenItHasNothingToSay) {
    struct Case {
        std::string snapshot;
        std::string header;
        std::string json;
        std::vector<std::string> warnings;
    };
    // This warning tells that no usable record was found in the snapshot, the second one that the
    // finished JSON has no members. They are independent, so a call can give either, both or none.
    const std::string empty = "[GameHistoryRecorder] BuildRoundStartJson called with empty sanitizedSnapshot";
    const std::string nothing = "[GameHistoryRecorder] BuildRoundStartJson produced empty JSON. Map keys: ";
    // In the first row no record is kept, so both warnings come and the key list is empty. In the
    // second, an empty key and a record without a colon are skipped, but the header still fills
    // the JSON. In the third, three keys are kept, with the repeated Mode listed once; x is no
    // number, the decks are blank and Mode writes no member, so only the second warning comes.
    const std::vector<Case> cases{
        {"StateSequence:4|GamePhase:2|CurrentPlayer:1", "", "{}", {empty, nothing}},
        {"StateSequence:4|:orphan|no colon", "hdr", "{\"header\":\"hdr\"}", {empty}},
        {"Mode:local|PartFirstPlayer:x|PlayerDecks: |Mode:online", "", "{}", {nothing + "Mode, PartFirstPlayer, PlayerDecks"}},
    };
    for (const Case& c : cases) {
        // The log collects across calls, so it is emptied to compare just this row's warnings.
        log.Clear();
        EXPECT_EQ(GameHistoryRecorder::BuildRoundStartJson(c.snapshot, c.header), c.json) << c.snapshot;
        EXPECT_EQ(log.Messages(kelvo::platform::LogType::Warning), c.warnings) << c.snapshot;
    }
}

}  // namespace
}  // namespace kelvo_game_logic::testing
