// The binary envelope: every kind's round trip, the exact byte layout, what a round trip changes, the
// check order and texts of the errors, and what hostile data gets.
#include <gtest/gtest.h>

#include <set>

#include "game_model/events/game_event_bus_tests.h"
#include "game_model/events/gameplay_event_serializer.h"
#include "gameplay_event_samples.h"
#include "platform/core/errors.h"

namespace kelvo_game_logic::Infrastructure::Events {
namespace {

using kelvo::platform::ArgumentNullException;
using kelvo::platform::EndOfStreamException;
using kelvo::platform::InvalidDataException;
using kelvo::platform::NotSupportedException;
using Bytes = std::vector<uint8_t>;
using std::nullopt;

// Short forms of the serializer calls that let the tests pass an event or a byte vector by
// reference; the null tests call the pointer overloads directly.
Bytes Encode(const IGameEvent& e) { return GameplayEventSerializer::SerializeGameplayEvent(e); }
GameplayEventEnvelope Decode(const Bytes& data) { return GameplayEventSerializer::DeserializeGameplayEvent(data); }

// Returns a reference into the record that the envelope's payload points to, so the envelope must
// outlive it. Passing a temporary from Decode works only if the result is used within the same
// full expression. A payload of another type throws, which fails the test instead of dereferencing
// null.
template <class T>
const T& PayloadOf(const GameplayEventEnvelope& envelope) {
    const T* record = dynamic_cast<const T*>(envelope.Payload().get());
    if (record == nullptr) throw std::logic_error("payload of another type");
    return *record;
}

// A header of version 2 and the given kind with event id 1 and state sequence 2, then the body bytes.
Bytes Envelope(uint8_t kind, const Bytes& body = {}) {
    // The header takes 18 bytes: version (1), kind (1), event id (8) and state sequence (8). Both
    // numbers are little-endian, so setting bytes 2 and 10 gives the values 1 and 2 while the zero
    // fill supplies their upper bytes.
    Bytes data(18 + body.size(), 0);
    data[0] = 2;
    data[1] = kind;
    data[2] = 1;
    data[10] = 2;
    std::copy(body.begin(), body.end(), data.begin() + 18);
    return data;
}

// Catches only TError and returns its text. Decoding without an error gives the marker "<other
// outcome>", and an exception of an unrelated type leaves the function and fails the test, so a
// match proves both the type and the message.
template <class TError>
std::string ErrorOf(const Bytes& data) {
    try {
        Decode(data);
    } catch (const TError& e) {
        return e.what();
    }
    return "<other outcome>";
}

TEST(GameplayEventSerializerTest, EveryKindRoundTripsWithItsHeaderAndMoveId) {
    for (const auto& sample : TestSupport::SamplesOfEveryKind()) {
        SCOPED_TRACE(std::string(sample.Record->GetTypeFullName()));
        const Bytes data = Encode(*sample.Record);
        // Must be an ASSERT, since the next lines index the data and would read out of bounds on a
        // short result.
        ASSERT_GE(data.size(), 18u);
        EXPECT_EQ(2, data[0]);
        EXPECT_EQ(static_cast<uint8_t>(sample.Kind), data[1]);

        const auto envelope = Decode(data);
        EXPECT_EQ(2, envelope.Version());
        EXPECT_EQ(sample.Kind, envelope.Kind());
        EXPECT_EQ(sample.Record->EventId(), envelope.EventId());
        EXPECT_EQ(sample.Record->StateSequence(), envelope.StateSequence());
        EXPECT_EQ(sample.MoveId, envelope.MoveId());
        EXPECT_EQ(sample.Record->GetTypeFullName(), envelope.Payload()->GetTypeFullName());
        // The original is described in its received form, the decoded record as it is. A decoder
        // that left a text absent would print <absent> on the right and fail the comparison.
        EXPECT_EQ(TestSupport::Describe(*sample.Record, true), TestSupport::Describe(*envelope.Payload()));
    }
}

// Sixteen distinct values with smallest 1 and largest 16 can only be the full range, so no two
// record types share a kind byte and no number is skipped.
TEST(GameplayEventSerializerTest, KindsRunFromOneToSixteenOncePerRecordType) {
    std::set<int> kinds;
    for (const auto& sample : TestSupport::SamplesOfEveryKind()) kinds.insert(Encode(*sample.Record)[1]);
    EXPECT_EQ(16u, kinds.size());
    EXPECT_EQ(1, *kinds.begin());
    EXPECT_EQ(16, *kinds.rbegin());
}

// The 34 bytes are version 2, kind 0x0A (10), event id 5 and state sequence 12 in eight bytes
// each, player 3 in four, the length 0x0B (11) and eleven text bytes. This pins the format itself,
// which a round trip cannot do, since a matching mistake in writer and reader would cancel out.
TEST(GameplayEventSerializerTest, WorkedExampleEncodesToTheDocumentedBytes) {
    const ActivePlayerChangedEvent event(5, 12, 3, "TurnAdvance");
    const Bytes expected = {0x02, 0x0A, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0B, 0x54,
                            0x75, 0x72, 0x6E, 0x41, 0x64, 0x76, 0x61, 0x6E, 0x63, 0x65};
    EXPECT_EQ(expected, Encode(event));

    // Decodes the literal bytes and not the encoder's output, so the reader is checked on its own.
    const auto envelope = Decode(expected);
    EXPECT_EQ(GameplayEventKind::ActivePlayerChanged, envelope.Kind());
    EXPECT_FALSE(envelope.MoveId().has_value());
    const auto& decoded = PayloadOf<ActivePlayerChangedEvent>(envelope);
    EXPECT_EQ(3, decoded.PlayerId());
    EXPECT_EQ("TurnAdvance", decoded.Reason());
}

TEST(GameplayEventSerializerTest, LayoutOfGuidsOptionalsAndEmptyLists) {
    kelvo::platform::Guid session;
    ASSERT_TRUE(kelvo::platform::Guid::TryParse("aabbccdd-eeff-0011-2233-445566778899", session));
    const Bytes guid = Encode(MatchStartedEvent(0, 0, session));
    // The first three groups of the guid are stored with their bytes reversed (aabbccdd becomes DD
    // CC BB AA, eeff becomes FF EE), while the last eight bytes keep their written order.
    EXPECT_EQ((Bytes{0xDD, 0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0x11, 0x00, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}),
              Bytes(guid.begin() + 18, guid.end()));

    // Absent PartValue and PartFire take one zero byte each; an empty list four zero bytes.
    const Bytes absent = Encode(RoundStartedEvent(0, 0, 1, 4, nullopt, nullopt, std::vector<PlayerAssignmentSnapshot>{}));
    EXPECT_EQ((Bytes{1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes(absent.begin() + 18, absent.end()));

    // A present optional is a byte 1 followed by its value: four bytes for 120 and one for 'O'.
    // The absent assignment list ends the body with the same zero count as an empty list.
    const Bytes present = Encode(RoundStartedEvent(0, 0, 1, 4, 120, u'O', nullopt));
    EXPECT_EQ((Bytes{1, 0, 0, 0, 4, 0, 0, 0, 1, 120, 0, 0, 0, 1, 'O', 0, 0, 0, 0}),
              Bytes(present.begin() + 18, present.end()));

    const Bytes seat = Encode(PlayerAssignmentsChangedEvent(
        0, 0, std::vector<PlayerAssignmentSnapshot>{PlayerAssignmentSnapshot(2, nullopt, true, nullopt, "B", BotStatus::Locked)},
        "R"));
    // In order: seat count 1, player 2, no actor number, the bot flag, an empty user id, the name
    // with its length, the bot status as a four-byte number, and the reason. The absent user id
    // leaves just a length of zero, which is why it cannot be told from an empty one after
    // decoding.
    EXPECT_EQ((Bytes{1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1, 'B', 1, 0, 0, 0, 1, 'R'}), Bytes(seat.begin() + 18, seat.end()));
}

// The length is written seven bits at a time, lowest first, with the top bit set while more bytes
// follow. For 300 the low seven bits are 44 (0x2C), stored as 0xAC, and the remaining 2 follows as
// 0x02. Lengths 127 and 128 sit on either side of the step from one byte to two.
TEST(GameplayEventSerializerTest, TextLengthPrefixCountsUtf8Bytes) {
    struct Case {
        std::string text;
        Bytes prefix;
    };
    const std::vector<Case> cases = {
        {"", {0x00}},
        {std::string(127, 'a'), {0x7F}},
        {std::string(128, 'a'), {0x80, 0x01}},
        {std::string(300, 'a'), {0xAC, 0x02}},
        {"é€", {0x05}},  // two characters, five bytes
    };
    for (const auto& c : cases) {
        const Bytes data = Encode(ActivePlayerChangedEvent(0, 0, 1, c.text));
        // The prefix starts at 22, after the 18 header bytes and the four-byte player id.
        EXPECT_EQ(c.prefix, Bytes(data.begin() + 22, data.begin() + 22 + c.prefix.size())) << c.text.size();
        EXPECT_EQ(22 + c.prefix.size() + c.text.size(), data.size());
        EXPECT_EQ(c.text, PayloadOf<ActivePlayerChangedEvent>(Decode(data)).Reason());
    }
}

// A single character is stored as bare UTF-8 with no length before it, so its first byte tells the
// reader how many to take. The lone surrogate is the one case here that does not come back as
// given, hence the separate decoded value.
TEST(GameplayEventSerializerTest, CharactersTakeOneToThreeUtf8Bytes) {
    struct Case {
        char16_t unit;
        Bytes bytes;
        char16_t decoded;
    };
    const std::vector<Case> cases = {
        {u'E', {0x45}, u'E'},
        {u'\u00E9', {0xC3, 0xA9}, u'\u00E9'},
        {u'\u20AC', {0xE2, 0x82, 0xAC}, u'\u20AC'},
        {u'\uFFFF', {0xEF, 0xBF, 0xBF}, u'\uFFFF'},
        // A lone surrogate has no UTF-8 form; it is written as U+FFFD, as the platform's encoder does.
        {static_cast<char16_t>(0xD83D), {0xEF, 0xBF, 0xBD}, u'\uFFFD'},
    };
    for (const auto& c : cases) {
        const Bytes data = Encode(TrumpChosenEvent(0, 0, 9, 1, c.unit, "", false, ""));
        // Offset 30 is the header (18), the move id (8) and the player id (4).
        EXPECT_EQ(c.bytes, Bytes(data.begin() + 30, data.begin() + 30 + c.bytes.size())) << int(c.unit);
        EXPECT_EQ(c.decoded, PayloadOf<TrumpChosenEvent>(Decode(data)).TrumpColor()) << int(c.unit);
    }
}

TEST(GameplayEventSerializerTest, ARoundTripTurnsAbsentCardIdsEmptyAndDropsTheSerializedHeader) {
    const CardPlayedEvent played(1, 2, 7, 3, nullopt, 1,
                                 std::vector<TrickCardSnapshot>{{2, nullopt}, {3, "7C"}}, 8, "u", false, "n");
    // The envelope is kept in a named variable because the reference taken next points into its
    // payload.
    const auto envelope = Decode(Encode(played));
    const auto& received = PayloadOf<CardPlayedEvent>(envelope);
    EXPECT_EQ(std::optional<std::string>(""), received.CardId());
    // Card ids inside the trick follow the same rule as the one on the record itself, and a given
    // id beside them is unaffected.
    EXPECT_EQ(std::optional<std::string>(""), received.CardsInTrick()[0].CardId());
    EXPECT_EQ(std::optional<std::string>("7C"), received.CardsInTrick()[1].CardId());
    EXPECT_EQ(std::optional<int64_t>(7), envelope.MoveId());

    const CardsDealtEvent dealt(1, 2, 3, nullopt, "StateSequence:2", "not carried");
    const auto dealtEnvelope = Decode(Encode(dealt));
    const auto& dealtReceived = PayloadOf<CardsDealtEvent>(dealtEnvelope);
    EXPECT_EQ("", dealtReceived.SerializedHeader());
    EXPECT_EQ("StateSequence:2", dealtReceived.SerializedGameData());

    const RoundEndedEvent ended(1, 2, std::vector<int32_t>{90, 80}, 1, nullopt);
    EXPECT_FALSE(Decode(Encode(ended)).MoveId().has_value());
}

// Writer and reader differ on purpose: the writer replaces bad bytes, while the reader rejects
// them. 0xC3 needs a continuation byte but meets '!', so it alone becomes U+FFFD and the '!'
// stays; 0xFF can never occur in UTF-8. The text grows from five bytes to nine, so the length
// prefix has to be taken after the repair.
TEST(GameplayEventSerializerTest, MalformedUtf8IsRepairedOnWritingSoTheEnvelopeReadsBack) {
    const std::string broken = std::string("Zo") + "\xC3" + "!" + "\xFF";
    const auto envelope = Decode(Encode(ActivePlayerChangedEvent(0, 0, 1, broken)));
    EXPECT_EQ("Zo\xEF\xBF\xBD!\xEF\xBF\xBD", PayloadOf<ActivePlayerChangedEvent>(envelope).Reason());
}

TEST(GameplayEventSerializerTest, BytesAfterTheBodyAreIgnored) {
    // The copied sample shares ownership of its record, which therefore outlives the temporary
    // vector.
    const auto sample = TestSupport::SamplesOfEveryKind()[6];  // CardPlayed
    Bytes data = Encode(*sample.Record);
    data.insert(data.end(), {0xFF, 0x00, 0x7F});
    EXPECT_EQ(TestSupport::Describe(*sample.Record, true), TestSupport::Describe(*Decode(data).Payload()));
}

TEST(GameplayEventSerializerTest, SerializingRejectsAMissingEventAndTypesThatAreNoGameplayRecord) {
    try {
        // The cast selects the pointer overload; the reference overload has no way to express a
        // missing event.
        GameplayEventSerializer::SerializeGameplayEvent(static_cast<const IGameEvent*>(nullptr));
        FAIL() << "no error";
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ("gameEvent", e.ParamName());
    }
    const Tests::GameEventBusTests::TestEvent other(GameEventMetadata(1, nullopt, nullopt, 1), "x");
    try {
        Encode(other);
        FAIL() << "no error";
    } catch (const NotSupportedException& e) {
        // The message carries the short type name without its namespace. EXPECT_STREQ is needed
        // because what() returns a char pointer, and EXPECT_EQ would compare addresses.
        EXPECT_STREQ("Unsupported gameplay event type: TestEvent", e.what());
    }
}

// A null pointer is reported as a missing argument, whereas an empty vector counts as data that
// ends too early.
TEST(GameplayEventSerializerTest, MissingDataIsAnArgumentError) {
    try {
        GameplayEventSerializer::DeserializeGameplayEvent(static_cast<const Bytes*>(nullptr));
        FAIL() << "no error";
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ("data", e.ParamName());
    }
}

TEST(GameplayEventSerializerTest, VersionIsCheckedFirstThenTheWholeHeaderThenTheKind) {
    // Any version but 2 is an invalid-data error, however short the data.
    for (uint8_t version : {0, 1, 3, 255}) {
        // The body is a valid one for kind 10 (player 3 and an empty text), so the version is the
        // only thing left to reject. The single-byte data further down shows that the version
        // error also wins over the missing header.
        Bytes data = Envelope(10, {3, 0, 0, 0, 0});
        data[0] = version;
        EXPECT_EQ("Unsupported gameplay event version: " + std::to_string(version) + " (expected 2)",
                  ErrorOf<InvalidDataException>(data));
        EXPECT_EQ("Unsupported gameplay event version: " + std::to_string(version) + " (expected 2)",
                  ErrorOf<InvalidDataException>(Bytes{version}));
    }
    EXPECT_EQ("Unable to read beyond the end of the stream.", ErrorOf<EndOfStreamException>(Bytes{}));
    // A correct version with 2 to 17 bytes ends before the header does, even when its kind is bad.
    for (size_t size = 1; size < 18; ++size) {
        Bytes data = Envelope(17);
        data.resize(size);
        EXPECT_EQ("Unable to read beyond the end of the stream.", ErrorOf<EndOfStreamException>(data)) << size;
    }
    // 0 and 17 are the direct neighbours of the valid range 1 to 16.
    for (uint8_t kind : {0, 17, 200}) {
        EXPECT_EQ("Unsupported gameplay event kind: " + std::to_string(kind), ErrorOf<NotSupportedException>(Envelope(kind)));
    }
}

// Separates two outcomes: data that contradicts the format is invalid, while data that is
// plausible so far but stops early is an end of stream. A count of 2147483647 belongs to the
// second group, so it has to be checked against the remaining bytes before memory is reserved for
// it.
TEST(GameplayEventSerializerTest, HostileCountsAndLengthsFailWithoutReadingOrReservingPastTheEnd) {
    struct Case {
        const char* what;
        Bytes data;
        bool endOfData;  // else invalid data
    };
    // The five-byte length prefixes differ only in their last byte. 0x07 gives 2147483647, the
    // largest valid length; 0x0F sets bit 31 and gives -1; 0x1F needs a bit beyond the 32nd.
    // Truncated UTF-8 also falls on both sides: a text whose length ends inside a sequence is
    // invalid, but a single character has no length, so its reader runs off the end of the data.
    const std::vector<Case> cases = {
        {"negative list count", Envelope(9, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), false},
        {"negative row length", Envelope(11, {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}), false},
        {"huge list count", Envelope(9, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), true},
        {"huge row count", Envelope(11, {0xFF, 0xFF, 0xFF, 0x7F}), true},
        {"seat count beyond the data", Envelope(13, {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
        {"text longer than the data", Envelope(10, {1, 0, 0, 0, 0x05, 'a', 'b'}), true},
        {"huge text length", Envelope(10, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}), true},
        {"length prefix of six bytes", Envelope(10, {1, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), false},
        {"length prefix beyond 32 bits", Envelope(10, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}), false},
        {"negative text length", Envelope(10, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), false},
        {"length prefix cut short", Envelope(10, {1, 0, 0, 0, 0x80}), true},
        {"overlong UTF-8", Envelope(10, {1, 0, 0, 0, 2, 0xC0, 0x80}), false},
        {"UTF-8 surrogate", Envelope(10, {1, 0, 0, 0, 3, 0xED, 0xA0, 0x80}), false},
        {"stray continuation byte", Envelope(10, {1, 0, 0, 0, 1, 0x80}), false},
        {"UTF-8 cut inside the text", Envelope(10, {1, 0, 0, 0, 1, 0xE2}), false},
        {"byte F5", Envelope(10, {1, 0, 0, 0, 1, 0xF5}), false},
        {"character of four bytes", Envelope(5, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80, 0, 0, 0}), false},
        {"character of one continuation byte", Envelope(5, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x80, 0, 0, 0}), false},
        {"character cut short", Envelope(5, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xE2, 0x82}), true},
        {"optional without its value", Envelope(2, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0x78}), true},
    };
    for (const auto& c : cases) {
        // The end-of-data message is fixed and compared in full. For invalid data only the
        // exception type is pinned, by ruling out the marker that ErrorOf returns when nothing was
        // thrown.
        if (c.endOfData) {
            EXPECT_EQ("Unable to read beyond the end of the stream.", ErrorOf<EndOfStreamException>(c.data)) << c.what;
        } else {
            EXPECT_NE("<other outcome>", ErrorOf<InvalidDataException>(c.data)) << c.what;
        }
    }
}

// The name mixes sequences of one, two, three and four bytes, the counterpart to the rejected ones
// above. The four-byte sequence is refused as a single character because it would need two 16-bit
// units.
TEST(GameplayEventSerializerTest, WellFormedTextsOfEveryLengthAreAccepted) {
    // Four-byte sequences are fine in a text (only a single character must fit one 16-bit unit).
    const std::string name = "Zo\xC3\xA9 \xF0\x9F\x83\x8F \xE2\x82\xAC";
    const Bytes data = Encode(SingDeclaredEvent(1, 2, 3, 1, u'O', 40, 40, "u", false, name));
    EXPECT_EQ(name, PayloadOf<SingDeclaredEvent>(Decode(data)).DisplayName());
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Events
