// The snapshot text: the exact records written, reading them back, the partial readers and the room-list
// scans, escaping of names, and lenient reading of damaged text.
#include <gtest/gtest.h>

#include "game_model/game_data.h"
#include "game_model/seat_field_codec.h"
#include "game_model_fixture.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::DateTimeKind;
using kelvo::platform::LogType;

// Sets the six leading fields of a seat, which are the same six that an OriginalAssignments row
// carries. Pending and probation fields keep their defaults, so a test that needs them sets them
// on the returned seat.
PlayerAssignment Seat(int id, bool isBot, std::optional<int> actor = std::nullopt,
                      std::optional<std::string> userId = std::nullopt, std::optional<std::string> nickname = std::nullopt,
                      BotStatus status = BotStatus::Unlocked) {
    PlayerAssignment seat;
    seat.LogicalPlayerId = id;
    seat.IsBot = isBot;
    seat.ActorNumber = actor;
    seat.UserId = std::move(userId);
    seat.Nickname = std::move(nickname);
    seat.BotStatus = status;
    return seat;
}

// The expected text for FillState, used both as the result of writing and as the input of reading,
// so a change to either has to be made in both places. Records are split by '|', rows by ';' and
// fields by ','. Cards in PlayedDeck are joined by '-', and the bids of one seat in
// PlayerEngagementHistory by '~'. A PlayerAssignments row has thirteen fields: six basic ones,
// three pending, the probation flag, and its start time, user id and nickname. An empty field
// stands for an absent value.
const char* const kFullText =
    "StateSequence:17|Mode:online|PartScore:30,45|MatchScoreSheet:170,0;0,90|PartFire:E|PartValue:100|"
    "GamePhase:3|PlayerEngagement:Pass,Buy 100,,+10|PlayerEngagementHistory:Pass;Buy 90~Buy 100;;+10|"
    "EngagedPlayer:2|PartFirstPlayer:1|PlayedDeck:1E-3E|LastPlayedDeck:12O-11O-10O-7O|"
    "PlayerDecks:1O-2O;null;3C;4C|FullCardDeck:null|TeamsDecks:1B;null|CurrentPlayer:4|AlreadySung:O,C|"
    "HasSungThisTurn:True|TotalSungPoints:40|"
    "PlayerAssignments:1,False,3,u1,Ana,0,,,,False,,,;2,True,,,,1,,,,False,,,;3,True,,,,0,8,u8,Zed,False,,,;"
    "4,True,,,,0,,,,True,2026-01-01T12:00:00.0000000Z,u4,Dee|"
    "LifecycleState:1|CurrentDealNumber:2|"
    "OriginalAssignments:1,False,3,u1,Ana,0;2,True,,,,1;3,False,5,u5,Eve,0;4,False,6,u4,Dee,0|"
    "BotData:P0:1O,2O|PlayedCards:3E|EB:O";

class SnapshotTest : public GameModelTest {
protected:
    // Gives the fields values whose written form differs from the initial one, and mixes in the
    // awkward cases: an absent bid, an empty history row, empty decks, and seats that are human,
    // locked, pending and on probation. The clock installed by the fixture must be in place before
    // this runs, because the probation start time ends up in the text.
    void FillState() {
        GameData::StateSequence() = 17;
        GameData::Mode() = "online";
        GameData::PartScore() = std::vector<int>{30, 45};
        GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{170, 0}, {0, 90}};
        GameData::PartFire() = 'E';
        GameData::PartValue() = 100;
        GameData::GamePhase() = 3;
        // The absent third bid is written as nothing between two commas, so it comes back as an
        // empty string and not as an absent value.
        GameData::PlayerEngagement() = std::vector<std::optional<std::string>>{"Pass", "Buy 100", std::nullopt, "+10"};
        GameData::PlayerEngagementHistory() =
            std::vector<std::vector<std::string>>{{"Pass"}, {"Buy 90", "Buy 100"}, {}, {"+10"}};
        GameData::EngagedPlayer() = 2;
        GameData::PartFirstPlayer() = 1;
        GameData::CurrentPlayer() = 4;
        GameData::PlayedDeck() = DeckOf({"1E", "3E"});
        GameData::LastPlayedDeck() = DeckOf({"12O", "11O", "10O", "7O"});
        // An empty hand is written as the word null to keep its place, so the four hands still
        // line up with the four seats after reading.
        GameData::PlayerDecks() = std::vector<Deck>{DeckOf({"1O", "2O"}), Deck(), DeckOf({"3C"}), DeckOf({"4C"})};
        GameData::FullCardDeck() = Deck();
        GameData::TeamsDecks() = std::vector<Deck>{DeckOf({"1B"}), Deck()};
        GameData::AlreadySung() = {'O', 'C'};
        GameData::HasSungThisTurn() = true;
        GameData::TotalSungPoints() = 40;
        // A seat still played by a bot while actor 8 waits for it: its own actor, user id and
        // nickname stay absent and only the pending three are filled.
        PlayerAssignment pending = Seat(3, true);
        pending.PendingActorNumber = 8;
        pending.PendingUserId = "u8";
        pending.PendingNickname = "Zed";
        PlayerAssignment probation = Seat(4, true);
        // Sets the probation flag, user id, nickname and start time together. The time comes from
        // the virtual clock, which is why the expected text can hold a fixed timestamp.
        probation.StartProbation("u4", "Dee");
        GameData::PlayerAssignments() = {Seat(1, false, 3, "u1", "Ana"), Seat(2, true, std::nullopt, std::nullopt,
                                                                             std::nullopt, BotStatus::Locked),
                                          pending, probation};
        GameData::LifecycleState() = GameLifecycleState::GameInProgress;
        GameData::CurrentDealNumber() = 2;
        GameData::OriginalPlayerAssignments() = {Seat(1, false, 3, "u1", "Ana"),
                                                 Seat(2, true, std::nullopt, std::nullopt, std::nullopt, BotStatus::Locked),
                                                 Seat(3, false, 5, "u5", "Eve"), Seat(4, false, 6, "u4", "Dee")};
        // Contains '|' and ':' on purpose. It is written without escaping, which works because
        // BotData is the last record and the reader takes the rest of the text as its value.
        GameData::BotInformationSetData() = "P0:1O,2O|PlayedCards:3E|EB:O";
    }
};

// Optional fields without a value and empty seat or sung lists leave no record, whereas an empty
// PlayedDeck is still written as null. GamePhase shows up here because it starts at 0; once it has
// no value, its record is dropped too.
TEST_F(SnapshotTest, InitialStateWritesTheNineAlwaysPresentRecords) {
    EXPECT_EQ(GameData::Serialize(),
              "StateSequence:0|Mode:local|GamePhase:0|PlayedDeck:null|LastPlayedDeck:null|HasSungThisTurn:False|"
              "TotalSungPoints:0|LifecycleState:0|CurrentDealNumber:0");
}

TEST_F(SnapshotTest, FullStateWritesEveryRecordInOrder) {
    FillState();
    EXPECT_EQ(GameData::Serialize(), kFullText);
}

// Reads the text into a second, fresh state and writes it again. Comparing the two texts covers
// the whole format at once, and the checks after it look at values for which equal text would not
// be proof enough, such as an absent bid that turned into an empty one.
TEST_F(SnapshotTest, FullStateReadsBackIntoAnotherClient) {
    GameDataState client;
    GameData::SetCurrent(&client);
    // Without this the client would write Mode:local, and the comparison with kFullText would fail
    // on that record alone.
    GameData::Mode() = "online";  // the mode is not carried
    GameData::Deserialize(kFullText);
    EXPECT_EQ(GameData::Serialize(), kFullText);

    EXPECT_EQ(client.StateSequence, 17);
    // The third bid was absent in FillState and is an empty string here. Both are written the same
    // way, so the text survives a round trip although the value does not.
    EXPECT_EQ(client.PlayerEngagement, (std::vector<std::optional<std::string>>{"Pass", "Buy 100", "", "+10"}));
    EXPECT_EQ(client.BotInformationSetData, std::optional<std::string>("P0:1O,2O|PlayedCards:3E|EB:O"));
    ASSERT_EQ(client.PlayerAssignments.size(), 4u);
    const PlayerAssignment& probation = client.PlayerAssignments[3];
    ASSERT_TRUE(probation.ProbationStartTime.has_value());
    EXPECT_EQ(*probation.ProbationStartTime, clock.UtcNow());
    // The written time ends in Z, so it has to come back marked as UTC and not as a local or
    // unspecified time.
    EXPECT_EQ(probation.ProbationStartTime->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(probation.ProbationNickname, std::optional<std::string>("Dee"));
    EXPECT_EQ(client.PlayerAssignments[2].PendingActorNumber, std::optional<int>(8));
    EXPECT_EQ(client.PlayerAssignments[1].BotStatus, BotStatus::Locked);
    // An original row carries six fields; the rest stay at their defaults.
    EXPECT_FALSE(client.OriginalPlayerAssignments[2].HasPending());
    EXPECT_FALSE(client.OriginalPlayerAssignments[2].IsOnProbation);
    // Returns to the default context before client goes out of scope, since SetCurrent was handed
    // the address of this local.
    GameData::SetCurrent(nullptr);
}

// Separates three cases: a missing record, a record with an empty value, and a list of empty
// entries. What each turns into depends on the field, and none of them counts as damage, so no
// warning may be logged.
TEST_F(SnapshotTest, AbsentAndEmptyValuesReadBackAsTheRulesSay) {
    // A phase without a value writes no record, and reading then yields 0, so the absent state is
    // lost on the way.
    GameData::GamePhase().reset();
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>(4);
    // An existing sheet with no rows is written as a record with an empty value. That keeps it
    // apart from a missing sheet, which writes no record and reads back as absent further down.
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{};
    const std::string text = GameData::Serialize();
    EXPECT_EQ(text.find("GamePhase"), std::string::npos);
    EXPECT_NE(text.find("|MatchScoreSheet:|"), std::string::npos);
    EXPECT_NE(text.find("|PlayerEngagement:,,,|"), std::string::npos);

    GameData::Deserialize(text);
    EXPECT_EQ(GameData::GamePhase(), std::optional<int>(0));
    EXPECT_EQ(GameData::PlayerEngagement(), (std::vector<std::optional<std::string>>{"", "", "", ""}));
    EXPECT_EQ(GameData::MatchScoreSheet(), (std::vector<std::vector<int>>{}));

    GameData::MatchScoreSheet().reset();
    GameData::Deserialize(GameData::Serialize());
    EXPECT_FALSE(GameData::MatchScoreSheet().has_value());

    // An empty PartScore means two zeros, while an empty PartFire or PartValue means no value.
    GameData::Deserialize("PartScore:|PartFire:|PartValue:|StateSequence:|LifecycleState:|CurrentDealNumber:");
    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(GameData::PartFire() || GameData::PartValue());
    EXPECT_EQ(GameData::StateSequence(), 0);
    EXPECT_TRUE(Warnings().empty());
}

// Rows are split by ';' and the bids inside them by '~', with empty bids dropped, so "Pass~~Buy
// 70" gives two entries. Missing rows are filled up with empty ones: two rows in the text become
// four. Rows past the fourth are cut off, so "e" disappears.
TEST_F(SnapshotTest, HistoryAlwaysReadsAsFourSeats) {
    GameData::Deserialize("PlayerEngagementHistory:Pass~~Buy 70;+10");
    EXPECT_EQ(GameData::PlayerEngagementHistory(),
              (std::vector<std::vector<std::string>>{{"Pass", "Buy 70"}, {"+10"}, {}, {}}));
    GameData::Deserialize("PlayerEngagementHistory:a;b;c;d;e");
    EXPECT_EQ(GameData::PlayerEngagementHistory(), (std::vector<std::vector<std::string>>{{"a"}, {"b"}, {"c"}, {"d"}}));
}

// Reading clears most of the state before it applies the records, so even an empty text wipes
// hands, scores and seats. The fields checked at the end are outside that clearing and change only
// through a record of their own; a caller that reuses a state keeps their old values when the text
// lacks them.
TEST_F(SnapshotTest, DeserializeResetsTheMatchButKeepsItsOwnCounters) {
    FillState();
    GameData::Deserialize("");
    const GameDataState& s = GameData::Current();
    EXPECT_FALSE(s.PartScore || s.MatchScoreSheet || s.PartFire || s.PartValue || s.EngagedPlayer || s.CurrentPlayer ||
                 s.PlayerDecks || s.FullCardDeck || s.TeamsDecks || s.PlayerEngagement || s.PlayerEngagementHistory);
    EXPECT_EQ(s.GamePhase, std::optional<int>(0));
    EXPECT_TRUE(s.PlayerAssignments.empty() && s.OriginalPlayerAssignments.empty() && s.AlreadySung.empty());
    // The counts are unsigned, so the sum is zero only if both decks are empty.
    EXPECT_EQ(s.PlayedDeck.Count() + s.LastPlayedDeck.Count(), 0u);
    EXPECT_EQ(s.LifecycleState, GameLifecycleState::WaitingInRoom);
    EXPECT_EQ(s.CurrentDealNumber, 0);
    // Not reset by reading.
    EXPECT_EQ(s.StateSequence, 17);
    EXPECT_TRUE(s.HasSungThisTurn);
    EXPECT_EQ(s.TotalSungPoints, 40);
    EXPECT_EQ(s.Mode, "online");
    EXPECT_TRUE(s.BotInformationSetData.has_value());
}

// Packs several odd records into one text. A key in the wrong case, a key without a colon, an
// unknown key and the empty record between two bars are passed over. A repeated seat record
// replaces the earlier list instead of adding to it, so of seats 1, 2 and 3 only seat 3 is left.
// Mode is recognised in the text but never applied.
TEST_F(SnapshotTest, KeysAreExactAndTheLaterDuplicateWins) {
    GameData::Deserialize(
        "partvalue:90|PartValue|Unknown:1||PlayerAssignments:1,False,,a,A,0;2,True,,,,0|"
        "CurrentDealNumber:1|PlayerAssignments:3,True,,,,1|CurrentDealNumber:5|Mode:online");
    EXPECT_FALSE(GameData::PartValue().has_value());
    ASSERT_EQ(GameData::PlayerAssignments().size(), 1u);
    EXPECT_EQ(GameData::PlayerAssignments()[0].LogicalPlayerId, 3);
    EXPECT_EQ(GameData::CurrentDealNumber(), 5);
    EXPECT_EQ(GameData::Mode(), "local");
}

// Once BotData starts, nothing after it is split into records. CurrentDealNumber:9 therefore
// becomes part of the bot text and the deal number stays 0. A new record has to be written before
// BotData to be readable.
TEST_F(SnapshotTest, BotDataRunsToTheEndOfTheText) {
    GameData::Deserialize("StateSequence:3|BotData:P0:1O|P1:x:y||Constraints:a|CurrentDealNumber:9");
    EXPECT_EQ(GameData::BotInformationSetData(), std::optional<std::string>("P0:1O|P1:x:y||Constraints:a|CurrentDealNumber:9"));
    EXPECT_EQ(GameData::CurrentDealNumber(), 0);
    EXPECT_EQ(GameData::StateSequence(), 3);
}

// A row needs at least four fields. "1,True," has three and is dropped, while "2,True,,u2" has
// four and is kept with an absent nickname.
TEST_F(SnapshotTest, SeatRowsWithFewFieldsAreSkippedAndMissingFieldsDefault) {
    GameData::Deserialize("PlayerAssignments:1,True,;2,True,,u2;3,False,4,u3,Sam,1");
    ASSERT_EQ(GameData::PlayerAssignments().size(), 2u);
    // Skipped rows leave no gap, so index 0 holds seat 2. Look seats up by LogicalPlayerId, not by
    // position.
    const PlayerAssignment& two = GameData::PlayerAssignments()[0];
    EXPECT_EQ(two.UserId, std::optional<std::string>("u2"));
    EXPECT_FALSE(two.Nickname.has_value());
    const PlayerAssignment& three = GameData::PlayerAssignments()[1];
    EXPECT_EQ(three.ActorNumber, std::optional<int>(4));
    EXPECT_EQ(three.BotStatus, BotStatus::Locked);
    EXPECT_FALSE(three.HasPending() || three.IsOnProbation || three.ProbationStartTime || three.ProbationUserId ||
                 three.ProbationNickname);
}

// Compares the complete list of plain log messages, so their wording, order and number all matter,
// and one more Log call during reading would break the test. The word null is logged as a deck
// with no cards.
TEST_F(SnapshotTest, DeckRecordsAreLoggedAsTheyAreRead) {
    GameData::Deserialize("PlayedDeck:1O-3C|PlayerDecks:1O;null");
    EXPECT_EQ(log.Messages(LogType::Log),
              (std::vector<std::string>{"[GameData.Debug] PlayedDeck count=2", "[GameData.Debug] PlayedDeck cards=1O,3C",
                                        "[GameData.Debug] PlayerDecks array length=2",
                                        "[GameData.Debug] PlayerDecks[0] count=1 cards=1O",
                                        "[GameData.Debug] PlayerDecks[1] count=0 cards="}));
}

// The text is applied only if its sequence is strictly greater than the current one. With 5 held,
// 5 is refused and 6 accepted, and a refused text changes nothing.
TEST_F(SnapshotTest, DeserializeIfNewerComparesSequences) {
    GameData::StateSequence() = 5;
    GameData::CurrentDealNumber() = 2;
    EXPECT_FALSE(GameData::DeserializeIfNewer("StateSequence:5|CurrentDealNumber:7"));
    EXPECT_EQ(GameData::CurrentDealNumber(), 2);
    EXPECT_FALSE(GameData::DeserializeIfNewer("CurrentDealNumber:7"));
    EXPECT_TRUE(GameData::DeserializeIfNewer("StateSequence:6|CurrentDealNumber:7"));
    EXPECT_EQ(GameData::StateSequence(), 6);
    EXPECT_EQ(GameData::CurrentDealNumber(), 7);

    // A text without a sequence record counts as 0. That is not newer than 5 above, but it is
    // newer than -1, so here the text is applied.
    GameData::StateSequence() = -1;
    EXPECT_TRUE(GameData::DeserializeIfNewer("CurrentDealNumber:8"));
    EXPECT_EQ(GameData::CurrentDealNumber(), 8);
}

// Scans for the exact key and goes on past a value that is not a number, so "x" is skipped and 12
// wins over the later 13. Without a usable record the result is 0. The last case shows that spaces
// around the number are accepted and that it may exceed the 32-bit range.
TEST_F(SnapshotTest, ExtractStateSequenceTakesTheFirstParsableRecord) {
    EXPECT_EQ(GameData::ExtractStateSequence("StateSequence:x|StateSequence:12|StateSequence:13"), 12);
    EXPECT_EQ(GameData::ExtractStateSequence("statesequence:4|Mode:local"), 0);
    EXPECT_EQ(GameData::ExtractStateSequence(""), 0);
    EXPECT_EQ(GameData::ExtractStateSequence("StateSequence: 9000000000 "), 9000000000);
}

// Only the lifecycle and the two seat lists are taken over. The sequence, phase and hands in the
// text differ from the filled state on purpose, so that applying one of them by mistake would show
// up below.
TEST_F(SnapshotTest, AssignmentsOnlyLeavesTheRestAlone) {
    FillState();
    const std::string before = GameData::Serialize();
    GameData::DeserializeAssignmentsOnly(
        "StateSequence:99|GamePhase:1|PlayerDecks:null;null;null;null|LifecycleState:2|"
        "PlayerAssignments:1,False,9,u9,Neo,0|OriginalAssignments:");
    EXPECT_EQ(GameData::StateSequence(), 17);
    EXPECT_EQ(GameData::GamePhase(), std::optional<int>(3));
    EXPECT_EQ(Names((*GameData::PlayerDecks())[0]), (std::vector<std::string>{"1O", "2O"}));
    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{30, 45}));
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::GamePaused);
    ASSERT_EQ(GameData::PlayerAssignments().size(), 1u);
    EXPECT_EQ(GameData::PlayerAssignments()[0].Nickname, std::optional<std::string>("Neo"));
    // An empty OriginalAssignments record clears the list that FillState had set; it is not
    // treated as a missing one.
    EXPECT_TRUE(GameData::OriginalPlayerAssignments().empty());
    EXPECT_NE(GameData::Serialize(), before);
}

// The bare key without a colon is passed over, and the first seat record with a value settles the
// answer. Actor 7 stands only in the second one and is therefore not found. The pending actor is
// the seventh field of a row, and " 9 " matches after trimming.
TEST_F(SnapshotTest, PendingActorLookupReadsTheFirstSeatRecord) {
    const std::string text = "Mode:online|PlayerAssignments|PlayerAssignments:1,True,,,,0,8,u,n;2,True,,,,0, 9 ,x,y|"
                             "PlayerAssignments:3,True,,,,0,7";
    EXPECT_TRUE(GameData::IsActorPendingInSerializedData(text, 8));
    EXPECT_TRUE(GameData::IsActorPendingInSerializedData(text, 9));
    EXPECT_FALSE(GameData::IsActorPendingInSerializedData(text, 7));
    // Actor 0 is asked for because a missing or empty pending field must not be read as the number
    // 0.
    EXPECT_FALSE(GameData::IsActorPendingInSerializedData("PlayerAssignments:1,True,,,,0", 0));
    EXPECT_FALSE(GameData::IsActorPendingInSerializedData("PlayerAssignments:|x", 0));
    EXPECT_FALSE(GameData::IsActorPendingInSerializedData("", 1));
}

// These scans work on the text alone and leave the current state untouched. In the sample, seats 2
// and 3 are free bot seats. Seats 1 and 4 count as occupied, since the upper-case TRUE is not
// accepted as the bot flag. The empty row between the two semicolons is not counted, which gives
// four seats in total.
TEST_F(SnapshotTest, RoomListScansCountSeatsAndReadTheLifecycle) {
    const std::string text =
        "StateSequence:4|PlayerAssignments:1,False,3,u1,Ana,0,,,,False,,,;2,True,,,,1;;3,True,,,,0;4,TRUE,,,,x|"
        "LifecycleState: 2 |CurrentDealNumber:0";
    EXPECT_EQ(GameData::GetAvailableSeatsCount(text), 2);
    EXPECT_EQ(GameData::GetOccupiedSeatsCount(text), 2);
    EXPECT_EQ(GameData::GetLifecycleState(text), 2);
    EXPECT_EQ(GameData::GetPlayerAssignmentsCount(text), 4);
    // A bot seat that keeps its actor is a human's on autoplay, not a free seat.
    EXPECT_EQ(GameData::GetAvailableSeatsCount("PlayerAssignments:1,True,3,u1,Ana,0;2,True,,,,0"), 1);

    // A text without seats describes a table nobody has joined yet, so all four seats are reported
    // as free and none as occupied.
    EXPECT_EQ(GameData::GetAvailableSeatsCount(""), 4);
    EXPECT_EQ(GameData::GetOccupiedSeatsCount(""), 0);
    EXPECT_EQ(GameData::GetAvailableSeatsCount("StateSequence:1"), 4);
    EXPECT_EQ(GameData::GetOccupiedSeatsCount("StateSequence:1"), 0);
    EXPECT_EQ(GameData::GetLifecycleState(""), 0);
    EXPECT_EQ(GameData::GetLifecycleState("LifecycleState:x"), 0);
    EXPECT_EQ(GameData::GetPlayerAssignmentsCount("Mode:local"), 0);
}

// The sample name holds all five characters that are escaped: '|', ';', ',', ':' and '%'. Each
// field gets its own digit at the end, so two fields swapped by the writer or a reader would be
// noticed.
TEST_F(SnapshotTest, NamesWithSeparatorsRoundTripInEverySeatField) {
    const std::string hostile = "a|b;c,d:e%f";
    PlayerAssignment seat = Seat(1, false, 3, hostile + "1", hostile + "2");
    seat.PendingActorNumber = 4;
    seat.PendingUserId = hostile + "3";
    seat.PendingNickname = hostile + "4";
    seat.StartProbation(hostile + "5", hostile + "6");
    GameData::PlayerAssignments() = {seat};
    GameData::OriginalPlayerAssignments() = {seat};
    const std::string text = GameData::Serialize();
    // The percent sign has to be escaped as well. Otherwise a name that already contains "%7C"
    // would come back with a bar in its place.
    EXPECT_NE(text.find("a%7Cb%3Bc%2Cd%3Ae%25f1"), std::string::npos);

    // Both readers have to undo the escaping, so the same text goes through each of them into a
    // fresh state.
    for (bool assignmentsOnly : {false, true}) {
        GameDataState client;
        GameData::SetCurrent(&client);
        if (assignmentsOnly) {
            GameData::DeserializeAssignmentsOnly(text);
        } else {
            GameData::Deserialize(text);
        }
        ASSERT_EQ(client.PlayerAssignments.size(), 1u);
        const PlayerAssignment& read = client.PlayerAssignments[0];
        EXPECT_EQ(read.UserId, hostile + "1");
        EXPECT_EQ(read.Nickname, hostile + "2");
        EXPECT_EQ(read.PendingUserId, hostile + "3");
        EXPECT_EQ(read.PendingNickname, hostile + "4");
        EXPECT_EQ(read.ProbationUserId, hostile + "5");
        EXPECT_EQ(read.ProbationNickname, hostile + "6");
        EXPECT_EQ(read.ProbationStartTime, clock.UtcNow());
        ASSERT_EQ(client.OriginalPlayerAssignments.size(), 1u);
        EXPECT_EQ(client.OriginalPlayerAssignments[0].UserId, hostile + "1");
        EXPECT_EQ(client.OriginalPlayerAssignments[0].Nickname, hostile + "2");
        // Writes the state again and compares from the seat record onwards, because earlier
        // records are outside what the partial reader restores. Equal text also shows that names
        // are not escaped twice.
        EXPECT_EQ(GameData::Serialize().substr(GameData::Serialize().find("PlayerAssignments")),
                  text.substr(text.find("PlayerAssignments")));
        GameData::SetCurrent(nullptr);
    }
}

// Here the names look like format. Unescaped, the user id would add a fifth row with a free bot
// seat, and the nickname would end the seat record and add a lifecycle, a score sheet and bot
// data. The expected counts of 4 seats, 3 free and 1 occupied hold only if the names stay inside
// their fields, both for the scans and for the full reader.
TEST_F(SnapshotTest, CraftedNamesCannotInjectRecordsOrRows) {
    GameData::PlayerAssignments() = {
        Seat(1, false, 3, "u1;5,True,,,,0", "x|LifecycleState:2|MatchScoreSheet:999,0|BotData:evil"),
        Seat(2, true), Seat(3, true), Seat(4, true)};
    const std::string text = GameData::Serialize();
    EXPECT_EQ(GameData::GetLifecycleState(text), 0);
    EXPECT_EQ(GameData::GetAvailableSeatsCount(text), 3);
    EXPECT_EQ(GameData::GetOccupiedSeatsCount(text), 1);
    EXPECT_EQ(GameData::GetPlayerAssignmentsCount(text), 4);
    EXPECT_FALSE(GameData::IsActorPendingInSerializedData(text, 0));

    GameDataState client;
    GameData::SetCurrent(&client);
    GameData::Deserialize(text);
    EXPECT_FALSE(client.MatchScoreSheet.has_value());
    EXPECT_FALSE(client.BotInformationSetData.has_value());
    EXPECT_EQ(client.LifecycleState, GameLifecycleState::WaitingInRoom);
    ASSERT_EQ(client.PlayerAssignments.size(), 4u);
    // The name must also come back whole, which rules out a writer that merely strips the
    // separators.
    EXPECT_EQ(client.PlayerAssignments[0].Nickname,
              std::optional<std::string>("x|LifecycleState:2|MatchScoreSheet:999,0|BotData:evil"));
    GameData::SetCurrent(nullptr);
}

// Only %7C, %3B, %2C, %3A and %25 are turned back into characters, with hex letters in either
// case, so "%7c" becomes '|'. Other sequences such as %41 and %zz and a lone '%' at the end stay
// as they are and are not reported as damage.
TEST_F(SnapshotTest, ReadersDecodeOnlyTheFiveEscapes) {
    GameData::Deserialize("PlayerAssignments:1,False,,%41%7c%zz,100%,0");
    ASSERT_EQ(GameData::PlayerAssignments().size(), 1u);
    EXPECT_EQ(GameData::PlayerAssignments()[0].UserId, std::optional<std::string>("%41|%zz"));
    EXPECT_EQ(GameData::PlayerAssignments()[0].Nickname, std::optional<std::string>("100%"));
    EXPECT_TRUE(Warnings().empty());
}

// One bad value must not stop the reading: each falls back to its own default, a warning names it,
// and the records after it are still applied, as CurrentDealNumber:3 shows. The three values set
// first are not at their defaults, which proves that a damaged record resets its field, whereas a
// missing one would have left it alone.
TEST_F(SnapshotTest, DamagedValuesFallBackToDefaultsAndReadingGoesOn) {
    GameData::StateSequence() = 9;
    GameData::HasSungThisTurn() = true;
    GameData::TotalSungPoints() = 20;
    GameData::Deserialize(
        "StateSequence:abc|PartScore:1,x|MatchScoreSheet:1,2;x,3|PartFire: |PartValue:9O|GamePhase:three|"
        "EngagedPlayer:?|PartFirstPlayer:1.5|CurrentPlayer:|AlreadySung:O, ,C|HasSungThisTurn:maybe|"
        "TotalSungPoints:|PlayerAssignments:x,maybe,zz,u1,Ana,q,w,,,perhaps,yesterday,,;2,True,,,,1|"
        "LifecycleState:z|CurrentDealNumber:3|OriginalAssignments:1,Nope,,,,0|PlayedDeck:1O-9O-2O");
    const GameDataState& s = GameData::Current();
    EXPECT_EQ(s.StateSequence, 0);
    // One bad entry discards the whole of PartScore or MatchScoreSheet: "1,x" gives no score at
    // all, not {1, 0}.
    EXPECT_FALSE(s.PartScore || s.MatchScoreSheet || s.PartFire || s.PartValue || s.EngagedPlayer ||
                 s.PartFirstPlayer || s.CurrentPlayer);
    EXPECT_EQ(s.GamePhase, std::optional<int>(0));
    // Lists of suits and cards are more forgiving than scores. The blank entry here and the card
    // 9O below are dropped, and their neighbours stay.
    EXPECT_EQ(s.AlreadySung, (std::vector<char>{'O', 'C'}));
    EXPECT_FALSE(s.HasSungThisTurn);
    EXPECT_EQ(s.TotalSungPoints, 0);
    EXPECT_EQ(s.LifecycleState, GameLifecycleState::WaitingInRoom);
    EXPECT_EQ(s.CurrentDealNumber, 3);
    EXPECT_EQ(Names(s.PlayedDeck), (std::vector<std::string>{"1O", "2O"}));

    // The damaged row has enough fields, so it is kept and repaired field by field. Dropping it
    // would shift the seats that follow.
    ASSERT_EQ(s.PlayerAssignments.size(), 2u);
    const PlayerAssignment& damaged = s.PlayerAssignments[0];
    EXPECT_EQ(damaged.LogicalPlayerId, 0);
    EXPECT_FALSE(damaged.IsBot);
    EXPECT_FALSE(damaged.ActorNumber || damaged.PendingActorNumber || damaged.ProbationStartTime);
    EXPECT_EQ(damaged.UserId, std::optional<std::string>("u1"));
    EXPECT_EQ(damaged.Nickname, std::optional<std::string>("Ana"));
    EXPECT_EQ(damaged.BotStatus, BotStatus::Unlocked);
    EXPECT_FALSE(damaged.IsOnProbation);
    EXPECT_EQ(s.PlayerAssignments[1].BotStatus, BotStatus::Locked);
    ASSERT_EQ(s.OriginalPlayerAssignments.size(), 1u);
    EXPECT_FALSE(s.OriginalPlayerAssignments[0].IsBot);

    const std::vector<std::string> warnings = Warnings();
    // Counts only warnings that begin with the reader's own prefix. The warning about the card 9O
    // comes from Deck and is checked separately. The total of 20 changes when a damaged value is
    // added to the text above.
    int own = 0;
    for (const std::string& w : warnings) own += w.rfind("[GameData.Deserialize] ", 0) == 0;
    EXPECT_EQ(own, 20);
    auto warned = [&](const std::string& text) { return log.Contains(text); };
    EXPECT_TRUE(warned("StateSequence: 'abc'"));
    EXPECT_TRUE(warned("GamePhase: 'three'"));
    // Warnings about seats carry the list name, the row index and the field, followed by the raw
    // text, so a bad value can be traced to its place in the snapshot.
    EXPECT_TRUE(warned("PlayerAssignments[0].ActorNumber: 'zz'"));
    EXPECT_TRUE(warned("PlayerAssignments[0].ProbationStartTime: 'yesterday'"));
    EXPECT_TRUE(warned("OriginalAssignments[0].IsBot: 'Nope'"));
    EXPECT_TRUE(warned("[Deck.Deserialize] Failed to deserialize card '9O': Invalid card value"));
}

}  // namespace
}  // namespace kelvo_game_logic::testing
