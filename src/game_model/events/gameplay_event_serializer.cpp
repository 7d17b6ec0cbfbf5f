// The envelope's writer and reader. The reader trusts nothing: envelopes come from other clients over the
// network, so every read is bounds-checked, a count or length is checked against the bytes left before
// anything is reserved, and texts must be well-formed UTF-8.
#include "game_model/events/gameplay_event_serializer.h"

#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game_model/events/gameplay_events.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/guid.h"
#include "platform/core/text.h"

namespace kelvo_game_logic::Infrastructure::Events {

namespace {

using kelvo::platform::EndOfStreamException;
using kelvo::platform::Format;
using kelvo::platform::Guid;
using kelvo::platform::InvalidDataException;
using kelvo::platform::NotSupportedException;

// Turns a gameplay event record into a binary envelope and back: an 18-byte header (version, kind,
// event id, state sequence: 1 + 1 + 8 + 8), then a body laid out by kind. Serializing finds the
// kind from the record's exact type, and both directions then go through the Codecs table to that
// kind's body functions. Those build on the shared list, text and nullable helpers, which move
// bytes through a Writer or a bounds-checked Reader. The format has no field tags, so each read
// function must take its fields in exactly the order and width its write function gave them.
// Malformed input ends in an exception, not in a partial envelope.
constexpr size_t HeaderSize = 18;

// --- UTF-8 -------------------------------------------------------------------------------------------

// Length of the well-formed UTF-8 sequence at the start of `bytes` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when it is malformed or cut short.
size_t Utf8SequenceLength(std::string_view bytes) {
    // The cast matters where char is signed: without it a byte such as 0xE2 would be negative and
    // fail the range comparisons. Callers must pass at least one byte, as the lead is read before
    // the size is looked at.
    const auto at = [&bytes](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = at(0);
    if (lead < 0x80) return 1;
    size_t length;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by 80..9F would encode a value below U+0800, which belongs in two bytes.
        if (lead == 0xE0) low = 0xA0;
        // ED A0 80 would be U+D800, the first surrogate, so ED may only be followed by 80..9F.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is U+10000, the first value that needs four bytes; a lower second byte would
        // be an overlong form.
        if (lead == 0xF0) low = 0x90;
        // F4 8F BF BF is U+10FFFF, the last code point.
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Covers stray continuation bytes (80..BF), the leads C0 and C1, which could only start
        // overlong forms, and F5..FF.
        return 0;
    }
    // Must come before the second byte is looked at, since the view may end right after the lead.
    if (bytes.size() < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    // Only the second byte has a narrowed range; the third and fourth need just the 10xxxxxx
    // pattern.
    for (size_t i = 2; i < length; ++i)
        if ((at(i) & 0xC0) != 0x80) return 0;
    return length;
}

bool IsWellFormedUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // ASCII bytes skip the sequence check, which keeps the common case cheap.
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text.substr(i));
        // Returning here also keeps the loop finite, because a length of 0 would never advance i.
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// The platform's UTF-8 encoder writes U+FFFD for what it cannot encode (an unpaired surrogate); texts here
// are already bytes, so malformed sequences get the same replacement and every envelope we write reads back.
std::string ToWellFormedUtf8(std::string_view text) {
    std::string out;
    // Each replaced byte grows the text by two, so the extra 8 bytes cover four replacements
    // before the string has to regrow.
    out.reserve(text.size() + 8);
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so the next one gets its own chance as a lead. E2 82 41
            // becomes two replacement characters and then "A": E2 fails on its third byte, 82
            // cannot lead, and 41 is kept.
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// --- Writer ------------------------------------------------------------------------------------------

class Writer {
public:
    // The size is only a reservation; a body that outgrows it makes the vector reallocate, with
    // the same bytes as result.
    explicit Writer(size_t expectedSize) { bytes_.reserve(expectedSize); }

    void Byte(uint8_t value) { bytes_.push_back(value); }
    void Bool(bool value) { Byte(value ? 1 : 0); }
    // Going through the unsigned type keeps the two's complement bits, so -1 is written as FF FF
    // FF FF and the reader's cast gives -1 back.
    void Int32(int32_t value) { Unsigned(static_cast<uint32_t>(value), 4); }
    void Int64(int64_t value) { Unsigned(static_cast<uint64_t>(value), 8); }

    // One 16-bit code unit as UTF-8. A lone surrogate cannot be encoded and is written as U+FFFD.
    void Char(char16_t value) {
        const std::string utf8 = kelvo::platform::Utf16UnitToUtf8(value);
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
    }

    // Length prefix of UTF-8 bytes (7 bits per byte, low group first), then the bytes.
    void Text(std::string_view text) {
        // Well-formed text, the usual case, is written straight from the caller's view; a copy is
        // made only when something has to be replaced. The length prefix is computed after the
        // repair, so it counts the bytes really written.
        if (!IsWellFormedUtf8(text)) {
            const std::string repaired = ToWellFormedUtf8(text);
            WriteText(repaired);
            return;
        }
        WriteText(text);
    }
    void Text(const std::string& text) { Text(std::string_view(text)); }
    // An absent text is written like an empty one, a single zero length byte, so the reader cannot
    // tell the two apart.
    void Text(const std::optional<std::string>& text) { Text(text ? std::string_view(*text) : std::string_view()); }

    // Ids have a fixed size and get no length prefix. The byte order is that of ToByteArray, which
    // Reader::Id undoes with FromByteArray; the two must stay a pair.
    void Id(const Guid& id) {
        const auto mixed = id.ToByteArray();
        bytes_.insert(bytes_.end(), mixed.begin(), mixed.end());
    }

    // Moves the buffer out, so it has to be the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    // Little-endian on every platform, as it shifts instead of copying memory: 0x0102 in 4 bytes
    // gives 02 01 00 00.
    void Unsigned(uint64_t value, int size) {
        for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void WriteText(std::string_view utf8) {
        uint32_t length = static_cast<uint32_t>(utf8.size());
        // Emits seven bits at a time with the top bit set while more follow. A length of 300 gives
        // AC (low bits 2C plus 80), then 300 >> 7 = 2, so the prefix is AC 02. Lengths up to 127
        // take one byte.
        while (length >= 0x80) {
            Byte(static_cast<uint8_t>(length | 0x80));
            length >>= 7;
        }
        Byte(static_cast<uint8_t>(length));
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
    }

    std::vector<uint8_t> bytes_;
};

// --- Reader ------------------------------------------------------------------------------------------

class Reader {
public:
    // Holds a view, not a copy, so the bytes must outlive the reader. Decoded texts and lists own
    // their data and do not depend on it.
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}

    // Cannot wrap around, because position_ moves only over bytes that Require has already
    // confirmed.
    size_t Remaining() const { return data_.size() - position_; }
    // Takes 64 bits so that a count times an item size can be compared without being cut to a
    // narrower size_t first.
    void Require(uint64_t size) const {
        if (size > Remaining()) throw EndOfStreamException();
    }

    uint8_t Byte() {
        Require(1);
        return data_[position_++];
    }
    // The writer emits only 0 or 1, but any non-zero byte reads as true.
    bool Bool() { return Byte() != 0; }
    int32_t Int32() { return static_cast<int32_t>(Unsigned(4)); }
    int64_t Int64() { return static_cast<int64_t>(Unsigned(8)); }

    char16_t Char() {
        const uint8_t lead = Byte();
        if (lead < 0x80) return lead;
        // A character is one 16-bit code unit: only the 2- and 3-byte forms can carry one.
        const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
        if (length == 0) throw InvalidDataException("Invalid UTF-8 in gameplay event character.");
        // The lead is already consumed, so only the remaining bytes are asked for. This has to
        // precede the view below, which reaches from the lead across them.
        Require(length - 1);
        const std::string_view sequence(reinterpret_cast<const char*>(data_.data() + position_ - 1), length);
        // Also refuses an encoded surrogate such as ED A0 80, which the lead byte alone does not
        // reveal.
        if (Utf8SequenceLength(sequence) != length)
            throw InvalidDataException("Invalid UTF-8 in gameplay event character.");
        position_ += length - 1;
        // Keeps the lead's payload bits, 5 or 4 of them, and then appends six per following byte.
        // E2 99 A5 goes 2, then 0x99, then 0x2665.
        uint32_t unit = lead & (length == 2 ? 0x1F : 0x0F);
        for (size_t i = 1; i < length; ++i) unit = (unit << 6) | (static_cast<uint8_t>(sequence[i]) & 0x3F);
        return static_cast<char16_t>(unit);
    }

    std::string Text() {
        const size_t length = TextLength();
        // Checked before the string is built, so a huge claimed length fails without allocating
        // anything.
        Require(length);
        std::string text(reinterpret_cast<const char*>(data_.data() + position_), length);
        position_ += length;
        if (!IsWellFormedUtf8(text)) throw InvalidDataException("Invalid UTF-8 in gameplay event text.");
        return text;
    }

    Guid Id() {
        // One check covers all sixteen bytes, which is why the loop below can index without its
        // own.
        Require(16);
        std::array<uint8_t, 16> mixed{};
        for (auto& b : mixed) b = data_[position_++];
        return Guid::FromByteArray(mixed);
    }

    // An int32 count of items that each take at least minItemSize bytes. A count the remaining bytes cannot
    // hold fails at once, before anything is reserved for it.
    size_t Count(size_t minItemSize) {
        // Read as signed so that a count with the top bit set is reported as negative instead of
        // being taken for a huge one.
        const int32_t count = Int32();
        if (count < 0) throw InvalidDataException(Format("Invalid gameplay event list count: {0}", count));
        // With 12-byte items a count of 1000 needs 12000 bytes still unread. The multiplication is
        // done in 64 bits, so it cannot overflow into a small number that would pass.
        Require(static_cast<uint64_t>(count) * minItemSize);
        return static_cast<size_t>(count);
    }

private:
    uint64_t Unsigned(int size) {
        Require(size);
        uint64_t value = 0;
        // The byte is widened before the shift, because shifting an int by up to 56 bits would be
        // undefined.
        for (int i = 0; i < size; ++i) value |= static_cast<uint64_t>(data_[position_++]) << (8 * i);
        return value;
    }

    // The 7-bit prefix: at most 5 bytes, and the value must fit a non-negative int32.
    size_t TextLength() {
        uint32_t value = 0;
        // Takes the first four groups, bits 0 to 27. For AC 02 the first byte gives 0x2C = 44, the
        // second 2 << 7 = 256, together 300.
        for (int shift = 0; shift < 28; shift += 7) {
            const uint8_t b = Byte();
            value |= static_cast<uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return value;
        }
        const uint8_t last = Byte();
        // The fifth byte starts at bit 28, so only its low four bits fit into 32. Anything above
        // 0x0F is either a continuation flag or overflow.
        if (last > 0x0F)
            throw InvalidDataException("Invalid gameplay event text length: the prefix is longer than 5 bytes.");
        value |= static_cast<uint32_t>(last) << 28;
        // A last byte of 08..0F passes the check above but sets bit 31, which as an int32 would be
        // a negative length; the message shows it that way.
        if (value > 0x7FFFFFFFu)
            throw InvalidDataException(
                Format("Invalid gameplay event text length: {0}", static_cast<int32_t>(value)));
        return value;
    }

    std::span<const uint8_t> data_;
    // Index of the next unread byte; never beyond data_.size().
    size_t position_ = 0;
};

// Smallest encoded size of one item of each list, for the count check.
constexpr size_t MinAssignmentSize = 4 + 1 + 1 + 1 + 1 + 4;
// A player id and the count of an empty card list. These minimums must never exceed what the
// writer can produce, or Count would reject valid lists; when an item gains a field, its minimum
// may grow by that field's smallest size.
constexpr size_t MinHandSize = 4 + 4;
// A player id and the one-byte prefix of an empty text.
constexpr size_t MinTrickCardSize = 4 + 1;
constexpr size_t MinEntrySize = 4 + 1;

// --- Composite encodings -----------------------------------------------------------------------------

void WriteNullableInt(Writer& w, const std::optional<int32_t>& value) {
    // The flag byte comes first and the number follows only if there is one, so an absent value
    // takes 1 byte and a present one 5. Size minimums therefore count just the flag.
    w.Bool(value.has_value());
    if (value) w.Int32(*value);
}
std::optional<int32_t> ReadNullableInt(Reader& r) {
    if (!r.Bool()) return std::nullopt;
    return r.Int32();
}

void WriteNullableChar(Writer& w, const std::optional<char16_t>& value) {
    w.Bool(value.has_value());
    // One byte when absent, two to four when present, depending on the character's UTF-8 length.
    if (value) w.Char(*value);
}
std::optional<char16_t> ReadNullableChar(Reader& r) {
    if (!r.Bool()) return std::nullopt;
    return r.Char();
}

// A list: its int32 count, then each item. The reader checks the count against the bytes left, each item
// taking at least minItemSize, before it reserves anything.
template <class TItem, class WriteItem>
void WriteList(Writer& w, const std::vector<TItem>& items, WriteItem writeItem) {
    w.Int32(static_cast<int32_t>(items.size()));
    for (const auto& item : items) writeItem(item);
}
template <class ReadItem>
auto ReadList(Reader& r, size_t minItemSize, ReadItem readItem) {
    // The count is vetted by item size before the reserve below, so memory reserved here stays in
    // proportion to the bytes actually received.
    const size_t count = r.Count(minItemSize);
    // The element type follows from what the callback returns, so a callback must return a value,
    // not a reference.
    std::vector<decltype(readItem())> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) items.push_back(readItem());
    return items;
}

void WritePlayerAssignments(Writer& w, const std::vector<PlayerAssignmentSnapshot>& items) {
    WriteList(w, items, [&w](const PlayerAssignmentSnapshot& item) {
        w.Int32(item.LogicalPlayerId());
        WriteNullableInt(w, item.ActorNumber());
        w.Bool(item.IsBot());
        w.Text(item.UserId());
        w.Text(item.DisplayName());
        // Sent as a full int32 whatever the enum's underlying type is; the 12-byte minimum counts
        // on these four bytes.
        w.Int32(static_cast<int32_t>(item.BotStatus()));
    });
}
std::vector<PlayerAssignmentSnapshot> ReadPlayerAssignments(Reader& r) {
    return ReadList(r, MinAssignmentSize, [&r] {
        // Each field is read in a statement of its own because C++ leaves the evaluation order of
        // constructor arguments open. Two reads inside one argument list could run in either order
        // and swap fields; this holds for all the read functions below.
        const int32_t logicalPlayerId = r.Int32();
        const auto actorNumber = ReadNullableInt(r);
        const bool isBot = r.Bool();
        std::string userId = r.Text();
        std::string displayName = r.Text();
        const auto botStatus = static_cast<kelvo_game_logic::BotStatus>(r.Int32());
        return PlayerAssignmentSnapshot(logicalPlayerId, actorNumber, isBot, std::move(userId), std::move(displayName),
                                        botStatus);
    });
}

void WriteStringList(Writer& w, const std::vector<std::string>& items) {
    WriteList(w, items, [&w](const std::string& item) { w.Text(item); });
}
std::vector<std::string> ReadStringList(Reader& r) {
    // An empty text still takes its one prefix byte, hence the minimum of 1.
    return ReadList(r, 1, [&r] { return r.Text(); });
}

void WritePlayerHands(Writer& w, const std::vector<PlayerHandSnapshot>& items) {
    WriteList(w, items, [&w](const PlayerHandSnapshot& item) {
        w.Int32(item.PlayerId());
        WriteStringList(w, item.CardIds());
    });
}
std::vector<PlayerHandSnapshot> ReadPlayerHands(Reader& r) {
    return ReadList(r, MinHandSize, [&r] {
        const int32_t playerId = r.Int32();
        // A read may stand in the argument list when it is the only one left there, as the card
        // list is here.
        return PlayerHandSnapshot(playerId, ReadStringList(r));
    });
}

// A trick's cards and a bidding trail share one item shape: a player id, then a text.
template <class TItem, class Text>
void WritePlayerTexts(Writer& w, const std::vector<TItem>& items, Text text) {
    WriteList(w, items, [&w, text](const TItem& item) {
        w.Int32(item.PlayerId());
        // The member pointer chooses which text goes out, a card id or a decision, so both item
        // types share one layout without a common base.
        w.Text((item.*text)());
    });
}
template <class TItem>
std::vector<TItem> ReadPlayerTexts(Reader& r, size_t minItemSize) {
    return ReadList(r, minItemSize, [&r] {
        const int32_t playerId = r.Int32();
        return TItem(playerId, r.Text());
    });
}

void WriteTrickCards(Writer& w, const std::vector<TrickCardSnapshot>& items) {
    WritePlayerTexts(w, items, &TrickCardSnapshot::CardId);
}
std::vector<TrickCardSnapshot> ReadTrickCards(Reader& r) {
    return ReadPlayerTexts<TrickCardSnapshot>(r, MinTrickCardSize);
}

void WriteEngagementTrail(Writer& w, const std::vector<EngagementEntrySnapshot>& items) {
    WritePlayerTexts(w, items, &EngagementEntrySnapshot::Decision);
}
std::vector<EngagementEntrySnapshot> ReadEngagementTrail(Reader& r) {
    return ReadPlayerTexts<EngagementEntrySnapshot>(r, MinEntrySize);
}

void WriteIntList(Writer& w, const std::vector<int32_t>& items) {
    WriteList(w, items, [&w](int32_t item) { w.Int32(item); });
}
std::vector<int32_t> ReadIntList(Reader& r) {
    // Items have a fixed size here, so the count check is exact and the reads that follow cannot
    // run short.
    return ReadList(r, 4, [&r] { return r.Int32(); });
}

// Score rows: a row count, then each row as a list of int32.
void WriteScoreMatrix(Writer& w, const std::vector<std::vector<int32_t>>& rows) {
    // Each row carries its own count, so rows may differ in length. {{1, 2}, {}} is written as 2,
    // then 2, 1, 2, then 0: five int32 values, 20 bytes.
    WriteList(w, rows, [&w](const std::vector<int32_t>& row) { WriteIntList(w, row); });
}
std::vector<std::vector<int32_t>> ReadScoreMatrix(Reader& r) {
    // The smallest row is an empty one, which is just its 4-byte count.
    return ReadList(r, 4, [&r] { return ReadIntList(r); });
}

void WriteCharList(Writer& w, const std::vector<char16_t>& items) {
    WriteList(w, items, [&w](char16_t item) { w.Char(item); });
}
std::vector<char16_t> ReadCharList(Reader& r) {
    // The minimum is 1 byte because an ASCII character takes one; others take two or three.
    return ReadList(r, 1, [&r] { return r.Char(); });
}

// Who holds the seat of a move: the last three fields of the four seat-move bodies.
struct SeatHolder {
    std::string userId;
    bool isBot = false;
    std::string displayName;
};
// Takes the common base record, so one function serves the four kinds and their tails cannot drift
// apart.
void WriteSeatHolder(Writer& w, const detail::SeatMoveRecord& e) {
    w.Text(e.UserId());
    w.Bool(e.IsBot());
    w.Text(e.DisplayName());
}
SeatHolder ReadSeatHolder(Reader& r) {
    SeatHolder holder;
    holder.userId = r.Text();
    holder.isBot = r.Bool();
    holder.displayName = r.Text();
    return holder;
}

// --- Bodies, one writer and one reader per kind ------------------------------------------------------

void WriteMatchStarted(Writer& w, const MatchStartedEvent& e) { w.Id(e.SessionId()); }
// The event id and state sequence come from the header for every kind and are passed in, never
// read from the body. Here the body is just the 16-byte id, which makes the envelope 34 bytes
// long.
MatchStartedEvent ReadMatchStarted(Reader& r, int64_t eventId, int64_t stateSequence) {
    return MatchStartedEvent(eventId, stateSequence, r.Id());
}

void WriteRoundStarted(Writer& w, const RoundStartedEvent& e) {
    w.Int32(e.PartNumber());
    w.Int32(e.PartFirstPlayer());
    WriteNullableInt(w, e.PartValue());
    WriteNullableChar(w, e.PartFire());
    WritePlayerAssignments(w, e.Assignments());
}
RoundStartedEvent ReadRoundStarted(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int32_t partNumber = r.Int32();
    const int32_t partFirstPlayer = r.Int32();
    const auto partValue = ReadNullableInt(r);
    const auto partFire = ReadNullableChar(r);
    // The assignments are the last field written, so reading them inside the call still keeps the
    // order.
    return RoundStartedEvent(eventId, stateSequence, partNumber, partFirstPlayer, partValue, partFire,
                             ReadPlayerAssignments(r));
}

void WriteEngagementDeclared(Writer& w, const EngagementDeclaredEvent& e) {
    w.Int64(e.MoveId());
    w.Int32(e.PlayerId());
    w.Text(e.Decision());
    w.Int32(e.CurrentHighestBid());
    w.Int32(e.BiddingOrderIndex());
    WriteSeatHolder(w, e);
}
EngagementDeclaredEvent ReadEngagementDeclared(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int64_t moveId = r.Int64();
    const int32_t playerId = r.Int32();
    std::string decision = r.Text();
    const int32_t currentHighestBid = r.Int32();
    const int32_t biddingOrderIndex = r.Int32();
    // The holder is read into a local first, as three of its fields go into the call and must come
    // off the stream in their written order.
    SeatHolder holder = ReadSeatHolder(r);
    return EngagementDeclaredEvent(eventId, stateSequence, moveId, playerId, std::move(decision), currentHighestBid,
                                   biddingOrderIndex, std::move(holder.userId), holder.isBot,
                                   std::move(holder.displayName));
}

void WriteEngagementResolved(Writer& w, const EngagementResolvedEvent& e) {
    w.Int32(e.EngagedPlayerId());
    w.Int32(e.PartValue());
    WriteEngagementTrail(w, e.Trail());
}
EngagementResolvedEvent ReadEngagementResolved(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int32_t engagedPlayerId = r.Int32();
    const int32_t partValue = r.Int32();
    return EngagementResolvedEvent(eventId, stateSequence, engagedPlayerId, partValue, ReadEngagementTrail(r));
}

void WriteTrumpChosen(Writer& w, const TrumpChosenEvent& e) {
    w.Int64(e.MoveId());
    w.Int32(e.PlayerId());
    // Written as UTF-8, so this field takes one to three bytes and the offsets after it are not
    // fixed.
    w.Char(e.TrumpColor());
    WriteSeatHolder(w, e);
}
TrumpChosenEvent ReadTrumpChosen(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int64_t moveId = r.Int64();
    const int32_t playerId = r.Int32();
    const char16_t trumpColor = r.Char();
    SeatHolder holder = ReadSeatHolder(r);
    return TrumpChosenEvent(eventId, stateSequence, moveId, playerId, trumpColor, std::move(holder.userId),
                            holder.isBot, std::move(holder.displayName));
}

// SerializedHeader is not carried: a decoded record always has the empty one.
void WriteCardsDealt(Writer& w, const CardsDealtEvent& e) {
    w.Int64(e.MoveId());
    WritePlayerHands(w, e.Hands());
    w.Text(e.SerializedGameData());
}
CardsDealtEvent ReadCardsDealt(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int64_t moveId = r.Int64();
    // The hands must be consumed completely before the game data, since nothing but the counts and
    // length prefixes inside them says where they end.
    auto hands = ReadPlayerHands(r);
    std::string serializedGameData = r.Text();
    return CardsDealtEvent(eventId, stateSequence, moveId, std::move(hands), std::move(serializedGameData),
                           std::string());
}

void WriteCardPlayed(Writer& w, const CardPlayedEvent& e) {
    w.Int64(e.MoveId());
    w.Int32(e.PlayerId());
    w.Text(e.CardId());
    w.Int32(e.TrickIndex());
    // The trick list sits between fixed fields; the remaining count can only be found by reading
    // through it.
    WriteTrickCards(w, e.CardsInTrick());
    w.Int32(e.RemainingHandCount());
    WriteSeatHolder(w, e);
}
CardPlayedEvent ReadCardPlayed(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int64_t moveId = r.Int64();
    const int32_t playerId = r.Int32();
    std::string cardId = r.Text();
    const int32_t trickIndex = r.Int32();
    auto cardsInTrick = ReadTrickCards(r);
    const int32_t remainingHandCount = r.Int32();
    SeatHolder holder = ReadSeatHolder(r);
    return CardPlayedEvent(eventId, stateSequence, moveId, playerId, std::move(cardId), trickIndex,
                           std::move(cardsInTrick), remainingHandCount, std::move(holder.userId), holder.isBot,
                           std::move(holder.displayName));
}

void WriteTrickWon(Writer& w, const TrickWonEvent& e) {
    w.Int64(e.MoveId());
    w.Int32(e.WinnerPlayerId());
    w.Int32(e.TrickIndex());
    // The winner is sent by player id alone; unlike a played card, this body has no seat holder at
    // its end.
    WriteTrickCards(w, e.Cards());
    w.Int32(e.TrickPoints());
}
TrickWonEvent ReadTrickWon(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int64_t moveId = r.Int64();
    const int32_t winnerPlayerId = r.Int32();
    const int32_t trickIndex = r.Int32();
    auto cards = ReadTrickCards(r);
    const int32_t trickPoints = r.Int32();
    return TrickWonEvent(eventId, stateSequence, moveId, winnerPlayerId, trickIndex, std::move(cards), trickPoints);
}

void WriteRoundScoreUpdated(Writer& w, const RoundScoreUpdatedEvent& e) {
    w.Int32(e.TrickIndex());
    WriteIntList(w, e.PartScore());
    w.Int32(e.TotalSungPoints());
    w.Bool(e.HasSungThisTurn());
}
RoundScoreUpdatedEvent ReadRoundScoreUpdated(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int32_t trickIndex = r.Int32();
    // The list's length is whatever the sender wrote; no particular number of scores is checked
    // here.
    auto partScore = ReadIntList(r);
    const int32_t totalSungPoints = r.Int32();
    const bool hasSungThisTurn = r.Bool();
    return RoundScoreUpdatedEvent(eventId, stateSequence, trickIndex, std::move(partScore), totalSungPoints,
                                  hasSungThisTurn);
}

void WriteActivePlayerChanged(Writer& w, const ActivePlayerChangedEvent& e) {
    w.Int32(e.PlayerId());
    w.Text(e.Reason());
}
ActivePlayerChangedEvent ReadActivePlayerChanged(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int32_t playerId = r.Int32();
    return ActivePlayerChangedEvent(eventId, stateSequence, playerId, r.Text());
}

void WriteScoreSummaryUpdated(Writer& w, const ScoreSummaryUpdatedEvent& e) { WriteScoreMatrix(w, e.MatchScores()); }
ScoreSummaryUpdatedEvent ReadScoreSummaryUpdated(Reader& r, int64_t eventId, int64_t stateSequence) {
    // The only body made of nothing but the matrix, so the smallest one is a 4-byte zero count.
    return ScoreSummaryUpdatedEvent(eventId, stateSequence, ReadScoreMatrix(r));
}

void WriteRoundEnded(Writer& w, const RoundEndedEvent& e) {
    WriteIntList(w, e.PartScore());
    w.Int32(e.WinnerTeamId());
    WriteScoreMatrix(w, e.MatchScoreSheet());
}
RoundEndedEvent ReadRoundEnded(Reader& r, int64_t eventId, int64_t stateSequence) {
    // Moved out of the call because the winner and the matrix follow it in the stream.
    auto partScore = ReadIntList(r);
    const int32_t winnerTeamId = r.Int32();
    return RoundEndedEvent(eventId, stateSequence, std::move(partScore), winnerTeamId, ReadScoreMatrix(r));
}

void WritePlayerAssignmentsChanged(Writer& w, const PlayerAssignmentsChangedEvent& e) {
    WritePlayerAssignments(w, e.Assignments());
    w.Text(e.Reason());
}
PlayerAssignmentsChangedEvent ReadPlayerAssignmentsChanged(Reader& r, int64_t eventId, int64_t stateSequence) {
    // Two variable-length fields in a row: read inside one argument list, the reason might be
    // taken from the assignments' bytes.
    auto assignments = ReadPlayerAssignments(r);
    return PlayerAssignmentsChangedEvent(eventId, stateSequence, std::move(assignments), r.Text());
}

void WriteSingDeclared(Writer& w, const SingDeclaredEvent& e) {
    w.Int64(e.MoveId());
    w.Int32(e.PlayerId());
    w.Char(e.SingColor());
    w.Int32(e.PointsAwarded());
    w.Int32(e.TotalSungPoints());
    // The holder closes the body, as in the other seat moves; a new field for this kind would need
    // both functions changed together, and CurrentVersion with them if older readers are to refuse
    // it.
    WriteSeatHolder(w, e);
}
SingDeclaredEvent ReadSingDeclared(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int64_t moveId = r.Int64();
    const int32_t playerId = r.Int32();
    const char16_t singColor = r.Char();
    const int32_t pointsAwarded = r.Int32();
    const int32_t totalSungPoints = r.Int32();
    SeatHolder holder = ReadSeatHolder(r);
    return SingDeclaredEvent(eventId, stateSequence, moveId, playerId, singColor, pointsAwarded, totalSungPoints,
                             std::move(holder.userId), holder.isBot, std::move(holder.displayName));
}

void WriteTrumpSelectionOpened(Writer& w, const TrumpSelectionOpenedEvent& e) {
    w.Int32(e.EngagedPlayerId());
    WriteCharList(w, e.AllowedSuits());
}
TrumpSelectionOpenedEvent ReadTrumpSelectionOpened(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int32_t engagedPlayerId = r.Int32();
    return TrumpSelectionOpenedEvent(eventId, stateSequence, engagedPlayerId, ReadCharList(r));
}

// Three fixed numbers, 12 bytes, so this envelope is 30 bytes long.
void WriteMatchEnded(Writer& w, const MatchEndedEvent& e) {
    w.Int32(e.Team1Total());
    w.Int32(e.Team2Total());
    w.Int32(e.WinningTeamId());
}
MatchEndedEvent ReadMatchEnded(Reader& r, int64_t eventId, int64_t stateSequence) {
    const int32_t team1Total = r.Int32();
    const int32_t team2Total = r.Int32();
    return MatchEndedEvent(eventId, stateSequence, team1Total, team2Total, r.Int32());
}

// --- Kinds -------------------------------------------------------------------------------------------

// What each kind's record is, how its body is written and read, and where its move id is (the six seat and
// deal records carry one). Kind k stands at index k - 1.
struct KindCodec {
    // The record's exact type; ResolveKind compares an event against it to find the kind.
    const std::type_info* type;
    // Casts the event down unchecked, so it may only be called with a record of this entry's type.
    void (*write)(Writer&, const IGameEvent&);
    std::shared_ptr<const IGameEvent> (*read)(Reader&, int64_t eventId, int64_t stateSequence);
    std::optional<int64_t> (*moveId)(const IGameEvent&);
};

template <class TRecord>
std::shared_ptr<const IGameEvent> Hold(TRecord&& record) {
    // The deduced type may be a reference, so it is stripped to name the record itself. The shared
    // pointer remembers the concrete type for destruction even though it is returned as a pointer
    // to the interface.
    return std::make_shared<const std::remove_cvref_t<TRecord>>(std::forward<TRecord>(record));
}

// Builds a table entry from a record type and its two body functions. Both are template arguments,
// so the lambdas capture nothing and convert to plain function pointers, and a function for
// another record type does not compile.
template <class TRecord, void (*WriteBody)(Writer&, const TRecord&), TRecord (*ReadBody)(Reader&, int64_t, int64_t)>
constexpr KindCodec CodecOf() {
    return {
        &typeid(TRecord),
        [](Writer& w, const IGameEvent& e) { WriteBody(w, static_cast<const TRecord&>(e)); },
        [](Reader& r, int64_t eventId, int64_t stateSequence) { return Hold(ReadBody(r, eventId, stateSequence)); },
        [](const IGameEvent& e) -> std::optional<int64_t> {
            // Decided at compile time by whether the record has a MoveId() member. A record that
            // gains one is picked up without a change here.
            if constexpr (requires(const TRecord& record) { record.MoveId(); })
                return static_cast<const TRecord&>(e).MoveId();
            else
                return std::nullopt;
        },
    };
}

// The position is the wire number: CardPlayedEvent at index 6 is kind 7. Entries must keep the
// order of GameplayEventKind and new kinds belong at the end, otherwise existing numbers would
// select another body layout.
constexpr KindCodec Codecs[] = {
    CodecOf<MatchStartedEvent, WriteMatchStarted, ReadMatchStarted>(),
    CodecOf<RoundStartedEvent, WriteRoundStarted, ReadRoundStarted>(),
    CodecOf<EngagementDeclaredEvent, WriteEngagementDeclared, ReadEngagementDeclared>(),
    CodecOf<EngagementResolvedEvent, WriteEngagementResolved, ReadEngagementResolved>(),
    CodecOf<TrumpChosenEvent, WriteTrumpChosen, ReadTrumpChosen>(),
    CodecOf<CardsDealtEvent, WriteCardsDealt, ReadCardsDealt>(),
    CodecOf<CardPlayedEvent, WriteCardPlayed, ReadCardPlayed>(),
    CodecOf<TrickWonEvent, WriteTrickWon, ReadTrickWon>(),
    CodecOf<RoundScoreUpdatedEvent, WriteRoundScoreUpdated, ReadRoundScoreUpdated>(),
    CodecOf<ActivePlayerChangedEvent, WriteActivePlayerChanged, ReadActivePlayerChanged>(),
    CodecOf<ScoreSummaryUpdatedEvent, WriteScoreSummaryUpdated, ReadScoreSummaryUpdated>(),
    CodecOf<RoundEndedEvent, WriteRoundEnded, ReadRoundEnded>(),
    CodecOf<PlayerAssignmentsChangedEvent, WritePlayerAssignmentsChanged, ReadPlayerAssignmentsChanged>(),
    CodecOf<SingDeclaredEvent, WriteSingDeclared, ReadSingDeclared>(),
    CodecOf<TrumpSelectionOpenedEvent, WriteTrumpSelectionOpened, ReadTrumpSelectionOpened>(),
    CodecOf<MatchEndedEvent, WriteMatchEnded, ReadMatchEnded>(),
};
// Catches a missing or surplus entry, but not two entries in the wrong order.
static_assert(std::size(Codecs) == 16);

// The kind must be 1 to 16, since 0 would wrap to a huge index. Both callers ensure it: one takes
// the kind from ResolveKind, the other checks the byte first.
const KindCodec& CodecFor(GameplayEventKind kind) { return Codecs[static_cast<size_t>(kind) - 1]; }

// The record's exact type to its kind; subclasses do not count (the records are final anyway). The type
// records are compared by address first: within one executable each has one, and comparing by value
// (which compares mangled names) for each of sixteen candidates would cost more than writing the body.
std::optional<GameplayEventKind> ResolveKind(const IGameEvent& gameEvent) {
    // Applied to a reference to a polymorphic type, typeid gives the dynamic type of the object
    // and not IGameEvent.
    const std::type_info& type = typeid(gameEvent);
    for (size_t i = 0; i < std::size(Codecs); ++i)
        if (&type == Codecs[i].type) return static_cast<GameplayEventKind>(i + 1);
    // Reached only when no address matched: either the type has a second type record elsewhere in
    // the process, or the event is of no known kind.
    for (size_t i = 0; i < std::size(Codecs); ++i)
        if (type == *Codecs[i].type) return static_cast<GameplayEventKind>(i + 1);
    return std::nullopt;
}

// The type's own name, without its namespace or enclosing type.
std::string_view ShortTypeName(std::string_view fullName) {
    // Cuts after the last "." or "+", so "Tests.GameEventBusTests+TestEvent" gives "TestEvent"; a
    // name with neither is returned whole. The result is a view into the argument.
    const size_t cut = fullName.find_last_of(".+");
    return cut == std::string_view::npos ? fullName : fullName.substr(cut + 1);
}

// Takes an int so that the kind byte is formatted as a number; uint8_t is a character type, which
// formatting could print as a character.
NotSupportedException UnsupportedKind(int kind) {
    return NotSupportedException(Format("Unsupported gameplay event kind: {0}", kind));
}

size_t ExpectedSize(const IGameEvent& gameEvent, GameplayEventKind kind) {
    if (kind == GameplayEventKind::CardsDealt) {
        const auto& dealt = static_cast<const CardsDealtEvent&>(gameEvent);
        // An estimate for the reservation only. Four hands and 500 bytes of game data give 64 +
        // 500 + 4 * 48 = 756.
        return 64 + dealt.SerializedGameData().size() + dealt.Hands().size() * 48;
    }
    return 128;
}

}  // namespace

std::vector<uint8_t> GameplayEventSerializer::SerializeGameplayEvent(const IGameEvent* gameEvent) {
    if (gameEvent == nullptr) throw kelvo::platform::ArgumentNullException("gameEvent");
    return SerializeGameplayEvent(*gameEvent);
}

std::vector<uint8_t> GameplayEventSerializer::SerializeGameplayEvent(const IGameEvent& gameEvent) {
    // Resolved before the writer exists, so an event that is no gameplay record, such as the bus
    // tests' TestEvent, is refused by name before a byte is written.
    const auto kind = ResolveKind(gameEvent);
    if (!kind)
        throw NotSupportedException("Unsupported gameplay event type: " +
                                    std::string(ShortTypeName(gameEvent.GetTypeFullName())));

    Writer w(ExpectedSize(gameEvent, *kind));
    // These four writes are the header; their order and widths must match HeaderSize and the reads
    // in DeserializeGameplayEvent.
    w.Byte(CurrentVersion);
    w.Byte(static_cast<uint8_t>(*kind));
    w.Int64(gameEvent.EventId());
    w.Int64(gameEvent.StateSequence());

    CodecFor(*kind).write(w, gameEvent);
    return w.Take();
}

GameplayEventEnvelope GameplayEventSerializer::DeserializeGameplayEvent(const std::vector<uint8_t>* data) {
    if (data == nullptr) throw kelvo::platform::ArgumentNullException("data");
    return DeserializeGameplayEvent(std::span<const uint8_t>(*data));
}

GameplayEventEnvelope GameplayEventSerializer::DeserializeGameplayEvent(std::span<const uint8_t> data) {
    Reader r(data);
    // The version is judged on its own, before the length, so an envelope of another version gets
    // the version error even if it is shorter than this header. Empty data fails right here with
    // EndOfStreamException.
    const uint8_t version = r.Byte();
    if (version != CurrentVersion)
        throw InvalidDataException(Format("Unsupported gameplay event version: {0} (expected {1})",
                                          static_cast<int>(version), static_cast<int>(CurrentVersion)));
    // The whole header must be there before its kind is judged.
    r.Require(HeaderSize - 1);
    const uint8_t kindByte = r.Byte();
    const int64_t eventId = r.Int64();
    const int64_t stateSequence = r.Int64();
    // Has to stand before CodecFor, which indexes without a check. The byte is still unsigned
    // here, so 0 and 17..255 are what it refuses.
    if (kindByte < 1 || kindByte > std::size(Codecs)) throw UnsupportedKind(kindByte);
    const auto kind = static_cast<GameplayEventKind>(kindByte);

    // The record gets the same event id and state sequence that the envelope reports, so the two
    // agree.
    std::shared_ptr<const IGameEvent> record = CodecFor(kind).read(r, eventId, stateSequence);
    // Taken while record still holds the object; the return statement moves the pointer away.
    const auto moveId = CodecFor(kind).moveId(*record);
    return GameplayEventEnvelope(CurrentVersion, kind, eventId, stateSequence, moveId, std::move(record));
}

}  // namespace kelvo_game_logic::Infrastructure::Events
