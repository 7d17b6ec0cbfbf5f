// The game stack: the order of its records, what appending takes from the match state, lookups by index and
// state sequence, lazy walks that see appends, the range digest and the session metadata.
#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

#include "game_model/game_data.h"
#include "platform/core/errors.h"
#include "platform/core/time.h"
#include "telemetry/game_stack.h"

namespace kelvo_game_logic::Infrastructure::Logging {
namespace {

using kelvo::platform::ArgumentException;
using kelvo::platform::ArgumentNullException;
using kelvo::platform::ArgumentOutOfRangeException;
using kelvo::platform::Guid;
using kelvo::platform::InvalidOperationException;

// The SHA-256 of the text through libsodium directly, as 64 upper-case hex digits.
std::string IndependentDigest(const std::string& text) {
    // The digest is 32 bytes, and each gives two digits, the high half first: 0xE3 becomes "E3".
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

// Turns an expected exception into its message, so that a table can list successes and failures
// alike. The argument exceptions for null and out-of-range values are caught here through their
// base type. The parameter name is written only for argument exceptions; otherwise the caller's
// string keeps its old value. Other exception types pass through and fail the test.
std::string RaisedMessage(const std::function<void()>& action, std::string* param = nullptr) {
    try {
        action();
    } catch (const ArgumentException& e) {
        if (param) *param = e.ParamName();
        return e.what();
    } catch (const InvalidOperationException& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Gives the stack a clock that moves on request. The match state in GameData is static rather than
// part of the fixture, so tests that rely on its sequence set it themselves before recording.
class GameStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelvo::platform::Clock::SetCurrent(&clock);
    }
    void TearDown() override {
        kelvo::platform::Clock::SetCurrent(nullptr);
    }

    // Each call makes a new game id, so two stacks built from it have different headers.
    static GameStackHeader Header() { return GameStackHeader(Guid::NewGuid(), "LOCAL", "7"); }

    // A stack whose records carry these state sequences, the first one as its initial state.
    GameStack StackWithSequences(const std::vector<int64_t>& sequences) {
        GameStack stack(Header());
        GameData::StateSequence() = sequences.front();
        stack.RecordInitialState("s0");
        for (size_t i = 1; i < sequences.size(); ++i) {
            stack.RecordMove(GameMoveType::CardPlayed, {}, "s" + std::to_string(i), sequences[i]);
        }
        return stack;
    }

    kelvo::platform::VirtualClock clock{kelvo::platform::DateTime(2026, 1, 2, 3, 4, 5, 6'000'000,
                                                                  kelvo::platform::DateTimeKind::Utc)};
};

TEST_F(GameStackTest, RecordsComeAfterOneInitialStateAndResetsStartAgain) {
    GameStack stack(Header());
    struct Step {
        std::string name;
        std::function<void()> action;
        std::string raised;
        int64_t nextMoveId;
        int32_t resetVersion;
    };
    const auto move = [&] { stack.RecordMove(GameMoveType::TrickWon, {}, "x"); };
    const auto initial = [&] { stack.RecordInitialState("x"); };
    // The steps share one stack and build on each other, so their order matters. The next move id
    // is the number of records plus one: 2 after the initial state, 3 after one move, and 1 again
    // after a reset. A refused step leaves both id and reset version as they were, including the
    // reset without a header.
    const std::vector<Step> steps{
        {"nothing yet", [] {}, "(nothing raised)", 1, 1},
        {"a move first", move, "Initial state must be recorded before logging moves.", 1, 1},
        {"initial state", initial, "(nothing raised)", 2, 1},
        {"initial state again", initial, "Initial state already recorded.", 2, 1},
        {"a move", move, "(nothing raised)", 3, 1},
        {"ensure does nothing now", [&] { stack.EnsureInitialStateRecorded("y"); }, "(nothing raised)", 3, 1},
        {"reset", [&] { stack.Reset(Header()); }, "(nothing raised)", 1, 2},
        {"a move after the reset", move, "Initial state must be recorded before logging moves.", 1, 2},
        {"ensure records it", [&] { stack.EnsureInitialStateRecorded("y"); }, "(nothing raised)", 2, 2},
        {"a move again", move, "(nothing raised)", 3, 2},
        {"reset without header", [&] { stack.Reset(std::nullopt); }, "Value cannot be null. (Parameter 'header')", 3, 2},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(RaisedMessage(step.action), step.raised) << step.name;
        EXPECT_EQ(stack.PeekNextMoveId(), step.nextMoveId) << step.name;
        EXPECT_EQ(stack.ResetVersion(), step.resetVersion) << step.name;
        EXPECT_EQ(stack.HasRecordedInitialState(), step.nextMoveId > 1) << step.name;
    }
    // Indexes start at 0 and restart with a reset, so index 1 is the move recorded after the
    // "ensure" step, not the one from before the reset.
    EXPECT_EQ(stack.GetMove(1).MoveType(), GameMoveType::TrickWon);
    EXPECT_EQ(stack.GetMove(0).Metadata().Count(), 0u);
    EXPECT_THROW(GameStack(std::nullopt), ArgumentNullException);
}

TEST_F(GameStackTest, AppendingTakesTheMatchStateWhenNothingIsGiven) {
    GameData::StateSequence() = 9;
    GameData::PartFirstPlayer() = 3;
    GameStack stack(Header());
    // The match state does not change until the end of the test, so records that take their own
    // snapshot must equal this one.
    const std::string snapshot = GameData::Serialize();

    TextDictionary metadata{{"EventId", "4"}};
    const auto first = stack.RecordInitialState(std::nullopt, metadata);
    // Changing the dictionary after the append must not reach the record, which is checked below
    // through EventId.
    metadata.Set("EventId", "changed later");
    clock.Advance(kelvo::platform::TimeSpan::FromMilliseconds(250));
    const auto given = stack.RecordMove(GameMoveType::CardPlayed, {}, "given");
    // A sequence lower than the one before it is accepted; the stack does not force sequences to
    // rise.
    const auto older = stack.RecordMove(GameMoveType::CardPlayed, {}, std::nullopt, 4);
    // Empty text is stored as given. Only an absent snapshot makes the stack serialize the match
    // state.
    const auto blank = stack.RecordMove(GameMoveType::RoundEnded, {}, "");

    EXPECT_EQ(first->MoveType(), GameMoveType::GameStart);
    EXPECT_EQ(first->StateSequence(), 9);
    EXPECT_EQ(first->SerializedGameData(), snapshot);
    EXPECT_EQ(*first->Metadata().TryGet("EventId"), "4");
    EXPECT_EQ(given->StateSequence(), 9);
    EXPECT_EQ(given->SerializedGameData(), "given");
    EXPECT_EQ(given->OccurredAtUtc(), clock.UtcNow());
    EXPECT_EQ(older->StateSequence(), 4);
    EXPECT_EQ(older->SerializedGameData(), snapshot);
    EXPECT_EQ(stack.Latest(), blank);
    EXPECT_EQ(blank->Index(), 3);
    EXPECT_EQ(stack.PeekNextMoveId(), 5);

    std::optional<std::string> text;
    EXPECT_TRUE(stack.TryGetSerializedState(1, text));
    EXPECT_EQ(text, "given");
    // Both failures return false, but the text tells them apart: index 3 exists with an empty
    // snapshot and yields "", while index 4 does not exist and yields no value.
    EXPECT_FALSE(stack.TryGetSerializedState(3, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(stack.TryGetSerializedState(4, text));
    EXPECT_FALSE(text.has_value());

    std::string param;
    EXPECT_EQ(RaisedMessage([&] { stack.RestoreGameData(3); }), "No serialized state stored for this move.");
    EXPECT_EQ(RaisedMessage([&] { stack.GetMove(4); }, &param),
              "Specified argument was out of the range of valid values. (Parameter 'moveIndex')");
    EXPECT_EQ(param, "moveIndex");
    EXPECT_THROW(stack.GetSerializedState(-1), ArgumentOutOfRangeException);

    // Wipes the live values first, so the 9 and the 3 can only come from the stored snapshot.
    GameData::ResetContext();
    stack.RestoreGameData(0);
    EXPECT_EQ(GameData::StateSequence(), 9);
    EXPECT_EQ(GameData::PartFirstPlayer(), 3);
}

TEST_F(GameStackTest, StateSequenceLookups) {
    struct Case {
        std::vector<int64_t> sequences;
        int64_t value;
        std::optional<int32_t> found;  // by the backward scan
        int32_t firstAtLeast;
        std::vector<int32_t> fromState;
    };
    // The three lookups differ. The backward scan wants an exact match and finds the latest: 5 in
    // {5, 5, 7} gives index 1. The index search goes from the front for the first sequence at or
    // above the value, here 0, or gives -1. The walk tests each record by itself, so 4 in {9, 3,
    // 8} yields indexes 0 and 2 and skips the 3 between them.
    const std::vector<Case> cases{
        {{5, 5, 7}, 5, 1, 0, {0, 1, 2}},
        {{5, 5, 7}, 6, std::nullopt, 2, {2}},
        {{5, 5, 7}, 7, 2, 2, {2}},
        {{5, 5, 7}, 8, std::nullopt, -1, {}},
        {{5, 5, 7}, 4, std::nullopt, 0, {0, 1, 2}},
        // The scan gives up at the first smaller sequence, even with a match further back.
        {{9, 3, 8}, 9, std::nullopt, 0, {0}},
        {{9, 3, 8}, 3, 1, 0, {0, 1, 2}},
        {{9, 3, 8}, 4, std::nullopt, 0, {0, 2}},
    };
    for (const Case& c : cases) {
        const GameStack stack = StackWithSequences(c.sequences);
        // Starts null and must still be null after a failed lookup, which the next check reads as
        // "not found".
        GameStack::MovePtr move;
        EXPECT_EQ(stack.TryGetMoveByStateSequence(c.value, move), c.found.has_value()) << c.value;
        EXPECT_EQ(move ? std::optional<int32_t>(move->Index()) : std::nullopt, c.found) << c.value;
        EXPECT_EQ(stack.FindIndexByStateSequence(c.value), c.firstAtLeast) << c.value;
        std::vector<int32_t> walked;
        for (const GameMoveRecord& record : stack.EnumerateFromState(c.value)) walked.push_back(record.Index());
        EXPECT_EQ(walked, c.fromState) << c.value;
    }
}

TEST_F(GameStackTest, WalksAreLazyAndSeeWhatIsAppendedOnTheWay) {
    GameStack stack = StackWithSequences({5, 6});
    std::string param;
    // Nothing is checked until the walk takes its first step.
    const GameMoveWalk below = stack.EnumerateFrom(-1);
    // The stack has two records, so 3 lies past the end, while 2 is a valid start for an empty
    // walk.
    const GameMoveWalk beyond = stack.EnumerateFrom(3);
    EXPECT_EQ(RaisedMessage([&] { (void)below.begin(); }, &param),
              "Specified argument was out of the range of valid values. (Parameter 'startIndex')");
    EXPECT_EQ(param, "startIndex");
    EXPECT_THROW((void)beyond.begin(), ArgumentOutOfRangeException);
    EXPECT_TRUE(stack.EnumerateFrom(2).begin() == stack.EnumerateFrom(2).end());

    std::vector<std::string> seen;
    for (const GameMoveRecord& record : stack.EnumerateFrom(0)) {
        // Enough appends to move the storage; the record in hand must stay readable.
        if (record.Index() == 0) {
            for (int i = 0; i < 64; ++i) stack.RecordMove(GameMoveType::CardPlayed, {}, "late", 7);
        }
        seen.push_back(record.SerializedGameData());
    }
    // The two original records plus the 64 added during the first step: the end is looked up as
    // the walk goes, not fixed at its start.
    EXPECT_EQ(seen.size(), 66u);
    EXPECT_EQ(seen[0], "s0");
    EXPECT_EQ(seen[65], "late");

    int fromState = 0;
    // The 64 late records carry sequence 7. Of the two added on the way, the 6 is filtered out and
    // the 8 is walked, which makes 65.
    for (const GameMoveRecord& record : stack.EnumerateFromState(7)) {
        if (fromState++ == 0) {
            stack.RecordMove(GameMoveType::CardPlayed, {}, "too old", 6);
            stack.RecordMove(GameMoveType::CardPlayed, {}, "new", 8);
        }
        EXPECT_GE(record.StateSequence(), 7);
    }
    EXPECT_EQ(fromState, 65);
}

TEST_F(GameStackTest, RangeHashJoinsTheFieldsOfEachRecordInOrder) {
    GameStack stack(Header());
    GameData::StateSequence() = 12;
    stack.RecordInitialState("Mode:local|PartFirstPlayer:2");
    // Read before the clock moves, because it is the time of the initial record; the move comes 5
    // ms later.
    const int64_t ms = clock.UtcNow().ToUnixMilliseconds();
    clock.Advance(kelvo::platform::TimeSpan::FromMilliseconds(5));
    TextDictionary metadata;
    // Set out of order on purpose: the digest text lists the keys sorted, with CardId first and
    // Ümlaut last.
    metadata.Set("TrickIndex", "0");
    metadata.Set("CardId", "7C");
    metadata.Set("Ümlaut", "é");
    stack.RecordMove(GameMoveType::CardPlayed, metadata, "snap", 13);

    // The fields are index, sequence, move type as a number, time in Unix milliseconds, metadata
    // and snapshot. Empty metadata leaves its field empty, hence the two bars in a row. Each pair
    // ends with a semicolon, nothing separates one record from the next, and bars inside a
    // snapshot are not escaped. Changing any of this changes the digests.
    const std::string first = "0|12|0|" + std::to_string(ms) + "||Mode:local|PartFirstPlayer:2";
    const std::string second = "1|13|3|" + std::to_string(ms + 5) + "|CardId=7C;TrickIndex=0;Ümlaut=é;|snap";
    EXPECT_EQ(stack.ComputeRangeHash(0, 2), IndependentDigest(first + second));
    EXPECT_EQ(stack.ComputeRangeHash(1, 1), IndependentDigest(second));
    // No records: the digest of no input.
    EXPECT_EQ(stack.ComputeRangeHash(2, 0), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(GameStack(Header()).ComputeRangeHash(0, 0), IndependentDigest(""));

    struct Bound {
        int32_t start;
        int32_t count;
        std::string param;
    };
    // With two records, a start of 2 is allowed but 3 is refused even for a count of 0. A count is
    // refused when it is negative or when start plus count passes 2, as in 2 + 1.
    for (const Bound& b : {Bound{-1, 0, "startIndex"}, Bound{3, 0, "startIndex"}, Bound{0, -1, "count"},
                           Bound{0, 3, "count"}, Bound{2, 1, "count"}}) {
        // Fresh for each bound, so a name left by the previous one cannot make a check pass.
        std::string param;
        RaisedMessage([&] { stack.ComputeRangeHash(b.start, b.count); }, &param);
        EXPECT_EQ(param, b.param) << b.start << " " << b.count;
    }
}

TEST_F(GameStackTest, RangeHashDependsOnMetadataValuesNotOnTheirInsertionOrder) {
    // Each call builds a new stack with a new game id, yet equal entries must give equal digests,
    // so the header takes no part in the hash. Clock and state sequence stay the same between
    // calls, which leaves the metadata as the one difference.
    const auto hashOf = [this](const std::vector<TextDictionary::Entry>& entries) {
        GameStack stack(Header());
        TextDictionary metadata;
        for (const auto& [key, value] : entries) metadata.Set(key, value);
        stack.RecordInitialState("s", metadata);
        return stack.ComputeRangeHash(0, 1);
    };
    const std::string base = hashOf({{"a", "1"}, {"B", "2"}, {"c", "3"}});
    EXPECT_EQ(hashOf({{"c", "3"}, {"a", "1"}, {"B", "2"}}), base);
    EXPECT_EQ(hashOf({{"B", "2"}, {"c", "3"}, {"a", "1"}}), base);
    EXPECT_NE(hashOf({{"a", "1"}, {"B", "2"}, {"c", "4"}}), base);
    // Keys are case-sensitive: "b" in place of "B" gives another digest.
    EXPECT_NE(hashOf({{"a", "1"}, {"b", "2"}, {"c", "3"}}), base);
    EXPECT_EQ(base.size(), 64u);
}

TEST_F(GameStackTest, SessionMetadataIsUpsertedAndClearedByAReset) {
    GameStack stack(Header());
    std::string param;
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("")}) {
        EXPECT_EQ(RaisedMessage([&] { stack.UpsertSessionMetadata(key, "v"); }, &param), "Key must be provided.");
        EXPECT_EQ(param, "key");
    }
    stack.UpsertSessionMetadata("room", "Dravok");
    // An absent value is stored as empty text; an absent or empty key is refused.
    stack.UpsertSessionMetadata("seed", std::nullopt);
    // The same key again replaces the value instead of adding a second entry.
    stack.UpsertSessionMetadata("room", "Nelpi");
    EXPECT_EQ(stack.SessionMetadata(), (TextDictionary{{"room", "Nelpi"}, {"seed", ""}}));

    const kelvo::platform::DateTime before = stack.LastResetAtUtc();
    // Separates the two reset times, so that the inequality below can hold.
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(1));
    stack.Reset(Header());
    EXPECT_TRUE(stack.SessionMetadata().Empty());
    EXPECT_EQ(stack.LastResetAtUtc(), clock.UtcNow());
    EXPECT_NE(stack.LastResetAtUtc(), before);
    EXPECT_FALSE(stack.Latest());
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Logging
