// The export records of the game history: the session's table and players texts, the round's id and texts
// from a deal, and each exported kind of move with its metadata text.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "game_model/events/game_event_bus.h"
#include "game_model/game_data.h"
#include "game_model/seat_field_codec.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "telemetry/azure_api_client.h"
#include "telemetry/game_history_record_builder.h"

namespace kelvo_game_logic::Infrastructure::Logging {
namespace {

namespace Ev = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::ArgumentNullException;
using kelvo::platform::Guid;
using Builder = GameHistoryRecordBuilder;

// Members are built in declaration order before SetUp runs. The header has to stand above the
// recorder because the recorder calls its header factory while it is being constructed, and that
// factory reads the header member.
class GameHistoryRecordBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelvo::platform::Clock::SetCurrent(&clock);
    }
    void TearDown() override {
        // The clock hook holds a pointer to a member of this object, so it is cleared here, before
        // the members are destroyed.
        kelvo::platform::Clock::SetCurrent(nullptr);
    }

    // The sequence (3) and the move id (1) are fixed positive values, so a test varies only the
    // event id and the texts. The event goes straight to the builder and not onto the bus, so
    // making one does not reset the recorder's stack.
    static Ev::CardsDealtEvent Deal(int64_t eventId, std::string snapshot, std::string header = "") {
        return Ev::CardsDealtEvent(eventId, 3, 1, std::nullopt, std::move(snapshot), std::move(header));
    }

    kelvo::platform::VirtualClock clock{kelvo::platform::DateTime(2026, 5, 6, 7, 8, 9, 0, kelvo::platform::DateTimeKind::Utc)};
    kelvo::platform::LogCapture log;
    std::shared_ptr<Ev::GameEventBus> bus = std::make_shared<Ev::GameEventBus>();
    // The creation time of 1234 ms is far from the virtual clock's time, which lets the session
    // test tell a value taken from the header from one taken from the clock.
    GameStackHeader header{Guid::NewGuid(), "LOCAL", "17", {}, kelvo::platform::DateTime::FromUnixMilliseconds(1234)};
    GameHistoryRecorder recorder{bus, [this] { return header; }};
};

TEST_F(GameHistoryRecordBuilderTest, EscapingLeavesPlainTextAlone) {
    EXPECT_EQ(AzureApiClient::EscapeJson(""), "");
    EXPECT_EQ(AzureApiClient::EscapeJson("Señor 7C"), "Señor 7C");
    EXPECT_EQ(AzureApiClient::EscapeJson("a\\b\"c\nd\re\tf\x01g\x1f"), "a\\\\b\\\"c\\nd\\re\\tf\\u0001g\\u001f");
}

TEST_F(GameHistoryRecordBuilderTest, AbsentRecorderOrHeaderIsNamed) {
    const Ev::CardsDealtEvent deal = Deal(1, "Mode:local");
    // The three builders get one common signature so that the same null checks can run against
    // each of them.
    const std::vector<std::function<void(const GameHistoryRecorder*, const GameStackHeader*)>> builders{
        [](auto r, auto h) { Builder::BuildSessionRecord(r, 1, h); },
        [&](auto r, auto h) { Builder::BuildRoundRecord(r, deal, h); },
        [&](auto r, auto h) { Builder::BuildMoveRecord(r, &deal, h); },
    };
    for (const auto& build : builders) {
        // With both pointers null the recorder is the one named, which pins the order of the
        // checks. The second row passes a real recorder, so only the header is left to complain
        // about.
        for (const auto& [r, h, param] : {std::tuple<const GameHistoryRecorder*, const GameStackHeader*, std::string>{
                                               nullptr, nullptr, "recorder"},
                                           {&recorder, nullptr, "header"}}) {
            try {
                build(r, h);
                ADD_FAILURE() << param;
            } catch (const ArgumentNullException& e) {
                EXPECT_EQ(e.ParamName(), param);
            }
        }
    }
}

TEST_F(GameHistoryRecordBuilderTest, SessionRecordOfAHeader) {
    GameSessionRecord session = Builder::BuildSessionRecord(&recorder, 41, &header);
    EXPECT_EQ(session.SessionId, header.GameId().ToString("N"));
    // CreatedUtc comes from the header, while LastUpdatedUtc below is read from the clock when the
    // record is built. The 41 passed in comes back as LastEventStateSeq.
    EXPECT_EQ(session.CreatedUtc, 1234);
    EXPECT_FALSE(session.CompletedUtc);
    EXPECT_EQ(session.SchemaVersion, 5);
    // The build text is static state of the builder and is empty until SetApplicationVersion is
    // called, so this check has to come before that call.
    EXPECT_EQ(session.ExporterBuild, "");
    EXPECT_EQ(session.TableConfigJson, "{\"mode\":\"LOCAL\",\"rngSeed\":\"17\",\"seats\":0}");
    EXPECT_EQ(session.PlayersJson, "[]");
    EXPECT_FALSE(session.DebugNotes);
    EXPECT_EQ(session.LastEventStateSeq, 41);
    EXPECT_EQ(session.LastUpdatedUtc, clock.UtcNow().ToUnixMilliseconds());

    Builder::SetApplicationVersion("1.4.2");
    // The quotes in the mode and the nickname show that both texts are escaped. The second
    // participant has neither user id nor nickname.
    const GameStackHeader seated(Guid::NewGuid(), "ON\"LINE", "9",
                                 {GameParticipant(1, "u1", "Ana \"A\"", false), GameParticipant(2, std::nullopt, std::nullopt, true)});
    session = Builder::BuildSessionRecord(&recorder, 0, &seated);
    EXPECT_EQ(session.ExporterBuild, "1.4.2");
    EXPECT_EQ(session.TableConfigJson, "{\"mode\":\"ON\\\"LINE\",\"rngSeed\":\"9\",\"seats\":2}");
    // Absent texts are written as empty strings here, whereas the players text of a round leaves
    // such keys out.
    EXPECT_EQ(session.PlayersJson,
              "[{\"seat\":1,\"userId\":\"u1\",\"nickname\":\"Ana \\\"A\\\"\",\"isBot\":false},"
              "{\"seat\":2,\"userId\":\"\",\"nickname\":\"\",\"isBot\":true}]");
}

TEST_F(GameHistoryRecordBuilderTest, RoundIdFollowsTheStacksResets) {
    // The round id is the stack's reset version: construction makes it 1, and the two new sessions
    // below bring it to 3.
    EXPECT_EQ(Builder::CalculateRoundId(recorder), 1);
    recorder.BeginNewSession();
    recorder.BeginNewSession();
    EXPECT_EQ(recorder.GetGameStack()->ResetVersion(), 3);
    // Only the low 32 bits of the event id are kept, so 0x1'0000'0005 becomes 5. Below,
    // 0xFFFF'FFFF has all of those bits set and reads as -1 in the signed field.
    const GameRoundRecord round = Builder::BuildRoundRecord(&recorder, Deal(0x1'0000'0005, "Mode:local"), &header);
    EXPECT_EQ(round.RoundId, 3);
    EXPECT_EQ(round.EventId, 5);
    EXPECT_EQ(round.SessionId, header.GameId().ToString("N"));
    EXPECT_EQ(round.CreatedUtc, clock.UtcNow().ToUnixMilliseconds());
    EXPECT_EQ(Builder::BuildRoundRecord(&recorder, Deal(0xFFFF'FFFF, "Mode:local"), &header).EventId, -1);

    recorder.SetGameStack(nullptr);
    // Without a stack there is no version to read, and the round id falls back to 1.
    EXPECT_EQ(Builder::CalculateRoundId(recorder), 1);
}

TEST_F(GameHistoryRecordBuilderTest, RoundTextsComeFromTheWholeSnapshot) {
    // Unlike the recorder, the builder reads every record and warns about nothing.
    struct Case {
        std::string snapshot;
        std::string header;
        std::string metadata;
        std::string players;
    };
    // The last row mixes bad and empty fields: seat x reads as 0, maybe reads as false, and the
    // empty actor and user fields leave no key. The single backslash in the nickname is doubled in
    // the JSON. Sequence and phase in the second row add nothing to either text.
    const std::vector<Case> cases{
        {" ", "", "{}", "[]"},
        {"StateSequence:9|GamePhase:2", "", "{}", "[]"},
        {"Mode:local|PlayerAssignments:2,True", "", "{\"playerAssignments\":[{\"logicalPlayerId\":2,\"isBot\":true}]}",
         "[{\"seat\":2,\"isBot\":true}]"},
        {"PartFirstPlayer:3|PlayerDecks:1O-2O|PlayerAssignments:x,maybe,,,N\\1,0", "h",
         "{\"partFirstPlayer\":3,\"playerDecks\":[[\"1O\",\"2O\"]],\"playerAssignments\":[{\"logicalPlayerId\":0,"
         "\"isBot\":false,\"nickname\":\"N\\\\1\"}],\"header\":\"h\"}",
         "[{\"seat\":0,\"isBot\":false,\"nickname\":\"N\\\\1\"}]"},
    };
    for (const Case& c : cases) {
        const GameRoundRecord round = Builder::BuildRoundRecord(&recorder, Deal(2, c.snapshot, c.header), &header);
        EXPECT_EQ(round.MetadataJson, c.metadata) << c.snapshot;
        EXPECT_EQ(round.PlayersJson, c.players) << c.snapshot;
    }
    // On blank text the two helpers return no value at all; BuildRoundRecord is what turns that
    // into {} and [], as the first row above shows.
    EXPECT_FALSE(Builder::BuildRoundStartJsonFromEvent(Deal(2, "")));
    EXPECT_FALSE(Builder::BuildPlayersJsonFromEvent(Deal(2, "\t")));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GameHistoryRecordBuilderTest, PlayersTextOfAHostileSeatRowReadsBack) {
    const std::string nickname = "Zoé, \"x\" \\ \x01;|";
    // The nickname has to be encoded because its comma, semicolon and bar would otherwise split
    // the row, the list and the snapshot. The actor field 7} is left raw on purpose, and acct%2C1
    // must decode to a user id with a comma in it.
    const std::string snapshot = "PlayerAssignments:3,False,7},acct%2C1," + SeatFieldCodec::Encode(nickname) +
                                 ",0;4,True,12,,,1|Mode:online";
    // Parsing throws on malformed text, so faulty escaping fails the test here. The object
    // comparisons below ignore key order, which the other tests pin by comparing text.
    const auto players = nlohmann::json::parse(*Builder::BuildPlayersJsonFromEvent(Deal(2, snapshot)));
    ASSERT_EQ(players.size(), 2u);
    // No actorNumber is expected for this seat: 7} is not a whole number, so the key is dropped
    // instead of being copied into the JSON. The second seat's 12 is kept as a number.
    EXPECT_EQ(players[0], (nlohmann::json{{"seat", 3}, {"isBot", false}, {"userId", "acct,1"}, {"nickname", nickname}}));
    EXPECT_EQ(players[1], (nlohmann::json{{"seat", 4}, {"isBot", true}, {"actorNumber", 12}}));
    const auto metadata = nlohmann::json::parse(*Builder::BuildRoundStartJsonFromEvent(Deal(2, snapshot)));
    EXPECT_EQ(metadata["playerAssignments"][0]["nickname"], nickname);
    EXPECT_FALSE(metadata["playerAssignments"][0].contains("actorNumber"));
}

TEST_F(GameHistoryRecordBuilderTest, EachExportedKindWritesItsMembersInOrder) {
    const std::vector<Ev::TrickCardSnapshot> trick{Ev::TrickCardSnapshot(1, "7C"), Ev::TrickCardSnapshot(2, std::nullopt)};
    struct Case {
        std::shared_ptr<const Ev::IGameEvent> event;
        std::string moveType;
        std::string metadata;
    };
    // An absent single text, such as a card or a reason, is written as an empty string, but an
    // absent list, such as the trick, scores or trail, leaves its key out. With no scores at all
    // the metadata is therefore just {}.
    const std::vector<Case> cases{
        {std::make_shared<Ev::EngagementDeclaredEvent>(0x2'0000'0001, 3, 1, 2, "Buy \"90\"", 90, 1, "u2", false, "Bo"),
         "EngagementDeclared",
         R"({"playerId":2,"decision":"Buy \"90\"","currentHighestBid":90,"biddingOrderIndex":1,"userId":"u2","isBot":false,"displayName":"Bo"})"},
        {std::make_shared<Ev::ActivePlayerChangedEvent>(2, 3, 4, std::nullopt), "ActivePlayerChanged",
         R"({"playerId":4,"reason":""})"},
        {std::make_shared<Ev::CardPlayedEvent>(3, 3, 2, 2, std::nullopt, 0, trick, 9, "", true, "Bot 2"), "CardPlayed",
         R"({"playerId":2,"card":"","trickIndex":0,"remainingHandCount":9,"cardsInTrick":["7C",""],"userId":"","isBot":true,"displayName":"Bot 2"})"},
        {std::make_shared<Ev::CardPlayedEvent>(4, 3, 3, 1, "1O", 1, std::nullopt, 8, "u1", false, "Ana"), "CardPlayed",
         R"({"playerId":1,"card":"1O","trickIndex":1,"remainingHandCount":8,"userId":"u1","isBot":false,"displayName":"Ana"})"},
        {std::make_shared<Ev::RoundScoreUpdatedEvent>(5, 3, 2, std::vector<int32_t>{30, 12}, 20, true), "RoundScoreUpdated",
         R"({"trickIndex":2,"partScore":[30,12],"totalSungPoints":20,"hasSungThisTurn":true})"},
        {std::make_shared<Ev::RoundScoreUpdatedEvent>(6, 3, 0, std::nullopt, 0, false), "RoundScoreUpdated",
         R"({"trickIndex":0,"totalSungPoints":0,"hasSungThisTurn":false})"},
        {std::make_shared<Ev::ScoreSummaryUpdatedEvent>(7, 3, std::vector<std::vector<int32_t>>{{100, 0}, {0, 90}}),
         "ScoreSummaryUpdated", R"({"matchScores":[[100,0],[0,90]]})"},
        {std::make_shared<Ev::ScoreSummaryUpdatedEvent>(8, 3, std::nullopt), "ScoreSummaryUpdated", "{}"},
        {std::make_shared<Ev::SingDeclaredEvent>(9, 3, 4, 1, u'B', 20, 60, "u1", false, "A\nna"), "SingDeclared",
         R"({"playerId":1,"singColor":"B","pointsAwarded":20,"totalSungPoints":60,"userId":"u1","isBot":false,"displayName":"A\nna"})"},
        {std::make_shared<Ev::EngagementResolvedEvent>(
             10, 3, 3, 110, std::vector<Ev::EngagementEntrySnapshot>{{1, "Pass"}, {3, "Buy 110"}}),
         "EngagementResolved",
         R"({"engagedPlayerId":3,"partValue":110,"trail":[{"playerId":1,"decision":"Pass"},{"playerId":3,"decision":"Buy 110"}]})"},
        {std::make_shared<Ev::EngagementResolvedEvent>(11, 3, 3, 70, std::nullopt), "EngagementResolved",
         R"({"engagedPlayerId":3,"partValue":70})"},
        {std::make_shared<Ev::TrumpChosenEvent>(12, 3, 5, 3, u'C', "u3", true, "Bot 3"), "TrumpChosen",
         R"({"playerId":3,"trumpColor":"C","userId":"u3","isBot":true,"displayName":"Bot 3"})"},
    };
    // One extra reset moves the round id to 2, so the check below cannot pass on the fallback
    // value of 1.
    recorder.BeginNewSession();
    for (const Case& c : cases) {
        const auto record = Builder::BuildMoveRecord(&recorder, c.event.get(), &header);
        ASSERT_TRUE(record) << c.moveType;
        EXPECT_EQ(record->MoveType, c.moveType);
        EXPECT_EQ(record->MetadataJson, c.metadata);
        // The exact text above is also checked to be valid JSON, which catches an expected string
        // that is itself malformed.
        EXPECT_TRUE(nlohmann::json::accept(record->MetadataJson)) << c.metadata;
        // The first case has an id above 32 bits, 0x2'0000'0001, and must come out as 1.
        EXPECT_EQ(record->EventId, static_cast<int32_t>(c.event->EventId() & 0xFFFFFFFF));
        EXPECT_EQ(record->RoundId, 2);
        EXPECT_EQ(record->SessionId, header.GameId().ToString("N"));
        EXPECT_EQ(record->CreatedUtc, clock.UtcNow().ToUnixMilliseconds());
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GameHistoryRecordBuilderTest, KindsThatAreNotExportedAreSkippedWithAWarning) {
    const Ev::TrickWonEvent trickWon(1, 3, 1, 2, 0, std::nullopt, 10);
    EXPECT_FALSE(Builder::BuildMoveRecord(&recorder, &trickWon, &header));
    // A null event does not raise as a null recorder or header does. It takes the unsupported
    // path, and its type name in the warning is empty.
    EXPECT_FALSE(Builder::BuildMoveRecord(&recorder, nullptr, &header));
    EXPECT_EQ(log.Messages(kelvo::platform::LogType::Warning),
              (std::vector<std::string>{
                  "[GameHistoryRecordBuilder] Unsupported move event type TrickWonEvent; skipping export.",
                  "[GameHistoryRecordBuilder] Unsupported move event type ; skipping export."}));

    log.Clear();
    // A move record needs a stack even for an exported kind. This differs from CalculateRoundId,
    // which answers 1 in the same situation.
    recorder.SetGameStack(nullptr);
    const Ev::ActivePlayerChangedEvent active(2, 3, 1, "x");
    EXPECT_FALSE(Builder::BuildMoveRecord(&recorder, &active, &header));
    EXPECT_TRUE(log.Contains("[GameHistoryRecordBuilder] Cannot build move record because GameStack is null."));

    // The creator writes absent metadata as {} and takes its timestamp from the argument, 77 here,
    // not from the clock.
    const auto made = Builder::CreateMoveRecord("s", 4, 9, "CardPlayed", std::nullopt, 77);
    EXPECT_EQ(made.MetadataJson, "{}");
    EXPECT_EQ(made.CreatedUtc, 77);
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Logging
