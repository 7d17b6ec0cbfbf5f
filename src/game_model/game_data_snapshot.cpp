// The snapshot text of GameData: records "Key:value" joined by "|", with seat rows joined by ";" and their
// fields by ",". The text comes from other clients, so every reader here is lenient: a malformed value is
// logged and replaced by the field's default, and reading goes on. The user ids and nicknames of the seat
// rows are escaped (SeatFieldCodec) so that no name can split a row or forge a record.
#include <exception>
#include <functional>

#include "game_model/game_data.h"
#include "game_model/seat_field_codec.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

namespace {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::Split;
using kelvo::platform::Trim;
using kelvo::platform::TrimView;

// ---- writing ----

std::string JoinInts(const std::vector<int>& values) {
    // The separator goes before each item except the first, so {12,0,5} becomes "12,0,5" and an
    // empty list becomes the empty text.
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

// Decks are told apart only by ";", so a deck's own text must contain neither that character nor
// the "|" between records.
std::string JoinDecks(const std::vector<Deck>& decks) {
    std::string out;
    for (size_t i = 0; i < decks.size(); ++i) {
        if (i > 0) out += ';';
        out += decks[i].Serialize();
    }
    return out;
}

// A null text is written as an empty field.
std::string EncodedText(const std::optional<std::string>& text) {
    return text ? SeatFieldCodec::Encode(*text) : std::string();
}

// Absence is written as an empty column, which keeps the later columns in place and which
// ReadOptionalInt turns back into nullopt.
std::string OptionalIntText(const std::optional<int>& value) { return value ? std::to_string(*value) : std::string(); }

// Column order is the format: ReadSeatRow and the room-list scans pick columns by index, for
// instance 1 for IsBot, 2 for ActorNumber, 5 for BotStatus and 6 for PendingActorNumber. Inserting
// or moving a column breaks them and the snapshots of clients that use the present order; a new
// one belongs at the end.
std::string SeatRow(const PlayerAssignment& a, bool full) {
    std::string row = std::to_string(a.LogicalPlayerId);
    row += ',' + kelvo::platform::BoolText(a.IsBot);
    row += ',' + OptionalIntText(a.ActorNumber);
    row += ',' + EncodedText(a.UserId);
    row += ',' + EncodedText(a.Nickname);
    row += ',' + std::to_string(static_cast<int>(a.BotStatus));
    // The short form for OriginalAssignments ends after six columns; the full form has thirteen.
    if (!full) return row;
    row += ',' + OptionalIntText(a.PendingActorNumber);
    row += ',' + EncodedText(a.PendingUserId);
    row += ',' + EncodedText(a.PendingNickname);
    row += ',' + kelvo::platform::BoolText(a.IsOnProbation);
    // The round-trip form is the one ReadSeatRow parses with TryParseRoundTrip, so both sides have
    // to change together.
    row += ',' + (a.ProbationStartTime ? a.ProbationStartTime->ToRoundTripString() : std::string());
    row += ',' + EncodedText(a.ProbationUserId);
    row += ',' + EncodedText(a.ProbationNickname);
    return row;
}

std::string SeatRows(const std::vector<PlayerAssignment>& seats, bool full) {
    std::string out;
    for (size_t i = 0; i < seats.size(); ++i) {
        if (i > 0) out += ';';
        out += SeatRow(seats[i], full);
    }
    return out;
}

// ---- reading ----

void WarnMalformed(std::string_view field, std::string_view value) {
    Log::Warning(Format("[GameData.Deserialize] Malformed value for {0}: '{1}'; using the default", field, value));
}

// A required integer: a value that does not parse (empty included) gives `fallback` with a warning.
int32_t ReadInt32(std::string_view field, std::string_view value, int32_t fallback) {
    int32_t parsed = 0;
    if (kelvo::platform::TryParseInt32(value, parsed)) return parsed;
    WarnMalformed(field, value);
    return fallback;
}

// An integer where an empty value stands for `emptyValue`.
int32_t ReadInt32OrEmpty(std::string_view field, std::string_view value, int32_t emptyValue, int32_t fallback) {
    return value.empty() ? emptyValue : ReadInt32(field, value, fallback);
}

// The 64-bit counterpart of ReadInt32OrEmpty, for the state sequence. An empty value is accepted
// silently, while an unreadable one is logged.
int64_t ReadInt64OrEmpty(std::string_view field, std::string_view value, int64_t emptyValue, int64_t fallback) {
    if (value.empty()) return emptyValue;
    int64_t parsed = 0;
    if (kelvo::platform::TryParseInt64(value, parsed)) return parsed;
    WarnMalformed(field, value);
    return fallback;
}

// An optional integer: empty gives absent; a value that does not parse gives `fallback` with a warning.
std::optional<int> ReadOptionalInt(std::string_view field, std::string_view value,
                                   std::optional<int> fallback = std::nullopt) {
    if (value.empty()) return std::nullopt;
    int32_t parsed = 0;
    if (kelvo::platform::TryParseInt32(value, parsed)) return parsed;
    WarnMalformed(field, value);
    return fallback;
}

bool ReadBool(std::string_view field, std::string_view value, bool fallback) {
    bool parsed = false;
    if (kelvo::platform::TryParseBool(value, parsed)) return parsed;
    WarnMalformed(field, value);
    return fallback;
}

// A list of integers split on ","; one bad piece makes the whole list absent.
std::optional<std::vector<int>> ReadIntList(std::string_view field, std::string_view value) {
    std::vector<int> out;
    for (const std::string& piece : Split(value, ',', true)) {
        int32_t parsed = 0;
        if (!kelvo::platform::TryParseInt32(piece, parsed)) {
            // The warning shows the whole list, not the failing piece, and the numbers read so far
            // are dropped: "10,x,5" gives nullopt, not {10}.
            WarnMalformed(field, value);
            return std::nullopt;
        }
        out.push_back(parsed);
    }
    return out;
}

// Trimmed free text: empty means null; the escapes of the writer are undone.
std::optional<std::string> ReadText(std::string_view piece) {
    // Trimming comes before decoding, so it acts on the encoded text and cannot remove characters
    // that decoding restores.
    std::string_view trimmed = TrimView(piece);
    if (trimmed.empty()) return std::nullopt;
    return SeatFieldCodec::Decode(trimmed);
}

// Makes the label for warnings: key "PlayerAssignments", row 2 and field "IsBot" give
// "PlayerAssignments[2].IsBot".
std::string SeatFieldName(std::string_view key, size_t row, std::string_view field) {
    return Format("{0}[{1}].{2}", key, row, field);
}

// One row of "PlayerAssignments" (full) or "OriginalAssignments" (first six fields); nullopt for a row of
// fewer than four fields.
std::optional<PlayerAssignment> ReadSeatRow(std::string_view key, size_t rowIndex, std::string_view row, bool full) {
    const std::vector<std::string> f = Split(row, ',', true);
    // The first four columns are read without further checks, so this test has to come before
    // them. Each later column has its own size check, and a shorter row leaves the remaining
    // fields at their initial values.
    if (f.size() < 4) return std::nullopt;
    auto name = [&](std::string_view field) { return SeatFieldName(key, rowIndex, field); };

    PlayerAssignment a;
    a.LogicalPlayerId = ReadInt32(name("LogicalPlayerId"), f[0], 0);
    a.IsBot = ReadBool(name("IsBot"), f[1], false);
    // ReadOptionalInt takes only a truly empty text as absent, so a column of blanks is caught
    // here and leaves the actor absent without a warning.
    if (!kelvo::platform::IsNullOrWhiteSpace(f[2])) a.ActorNumber = ReadOptionalInt(name("ActorNumber"), f[2]);
    a.UserId = ReadText(f[3]);
    if (f.size() > 4) a.Nickname = ReadText(f[4]);
    if (f.size() > 5) {
        int32_t status = 0;
        // The status is parsed into a local first, so an unreadable value leaves the seat's
        // initial BotStatus in place.
        if (kelvo::platform::TryParseInt32(f[5], status)) {
            a.BotStatus = static_cast<BotStatus>(status);
        } else {
            WarnMalformed(name("BotStatus"), f[5]);
        }
    }
    // For OriginalAssignments any further columns are ignored, even if the row has them.
    if (!full) return a;
    if (f.size() > 6 && !kelvo::platform::IsNullOrWhiteSpace(f[6])) {
        a.PendingActorNumber = ReadOptionalInt(name("PendingActorNumber"), f[6]);
    }
    if (f.size() > 7) a.PendingUserId = ReadText(f[7]);
    if (f.size() > 8) a.PendingNickname = ReadText(f[8]);
    if (f.size() > 9) a.IsOnProbation = ReadBool(name("IsOnProbation"), f[9], false);
    if (f.size() > 10) {
        std::string_view time = TrimView(f[10]);
        kelvo::platform::DateTime parsed;
        // A blank time means no start time and is not worth a warning. The field is assigned only
        // after a successful parse, so a malformed time leaves it absent and the rest of the row
        // is still read.
        if (!time.empty()) {
            if (kelvo::platform::DateTime::TryParseRoundTrip(time, parsed)) {
                a.ProbationStartTime = parsed;
            } else {
                WarnMalformed(name("ProbationStartTime"), f[10]);
            }
        }
    }
    if (f.size() > 11) a.ProbationUserId = ReadText(f[11]);
    if (f.size() > 12) a.ProbationNickname = ReadText(f[12]);
    return a;
}

std::vector<PlayerAssignment> ReadSeatRows(std::string_view key, std::string_view value, bool full) {
    std::vector<PlayerAssignment> seats;
    const std::vector<std::string> rows = Split(value, ';', true);
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row that is too short is left out, not replaced by an empty seat, so the result can be
        // shorter than the row list and later seats move up. Identify a seat by LogicalPlayerId,
        // not by its position. Warnings keep the index within the text: after a dropped row 1, the
        // next seat is still reported as row 2.
        if (auto seat = ReadSeatRow(key, i, rows[i], full)) seats.push_back(std::move(*seat));
    }
    return seats;
}

// Shared by the full load and the assignments-only load, so both treat the value alike: empty
// gives 0 silently, and unreadable text gives 0 with a warning.
GameLifecycleState ReadLifecycle(std::string_view value) {
    return static_cast<GameLifecycleState>(ReadInt32OrEmpty("LifecycleState", value, 0, 0));
}

// The names are used only in log lines; the snapshot itself carries the text from Deck::Serialize.
std::string CardNames(const Deck& deck) {
    std::string out;
    for (const Card& card : deck) {
        if (!out.empty()) out += ',';
        out += card.CardName();
    }
    return out;
}

void LogDeck(std::string_view key, const Deck& deck) {
    Log::Info(Format("[GameData.Debug] {0} count={1}", key, deck.Count()));
    Log::Info("[GameData.Debug] " + std::string(key) + " cards=" + CardNames(deck));
}

// Reads a ";"-separated list of decks; any failure leaves the field null with the key's warning.
std::optional<std::vector<Deck>> ReadDeckList(std::string_view key, std::string_view value) {
    std::vector<Deck> decks;
    // The try block surrounds the whole loop, so one deck that fails discards those already read.
    // A partial list would make the remaining hands look as if they belonged to other seats.
    try {
        for (const std::string& piece : Split(value, ';', true)) decks.push_back(Deck::Deserialize(piece));
    } catch (const std::exception& e) {
        Log::Warning("[GameData.Deserialize] Failed to deserialize " + std::string(key) + ": " + e.what());
        return std::nullopt;
    }
    Log::Info(Format("[GameData.Debug] {0} array length={1}", key, decks.size()));
    for (size_t i = 0; i < decks.size(); ++i) {
        Log::Info(Format("[GameData.Debug] {0}[{1}] count={2} cards={3}", key, i, decks[i].Count(), CardNames(decks[i])));
    }
    return decks;
}

// One record of a snapshot: the key ends at the first ":"; a record without ":" has an empty value.
struct Record {
    // Both views point into the text passed to ForEachRecord, so they must not outlive it.
    std::string_view key;
    std::string_view value;
    // Separates "BotData" from "BotData:", whose values are both empty.
    bool hasColon = false;
    size_t valueOffset = 0;  // where the value starts in the whole text
};

// Visits the records in order; the visitor returns false to stop.
void ForEachRecord(std::string_view text, const std::function<bool(const Record&)>& visit) {
    // For "Mode:local|GamePhase:2" the first record spans 0 to 10 with its value at offset 5. The
    // second starts at 11 and its value is at 11 + 9 + 1 = 21. An empty text still produces one
    // visit, with an empty key, which the visitors here ignore.
    size_t pos = 0;
    while (true) {
        size_t end = text.find('|', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        // Only the first colon separates key from value, so a value may contain colons of its own,
        // as a time of day does.
        const size_t colon = raw.find(':');
        Record record;
        if (colon == std::string_view::npos) {
            record.key = raw;
            // Without a colon the offset is the record's end, which is still a valid position for
            // substr.
            record.valueOffset = end;
        } else {
            record.key = raw.substr(0, colon);
            record.value = raw.substr(colon + 1);
            record.hasColon = true;
            record.valueOffset = pos + colon + 1;
        }
        // The visit comes before the end test, so the last record is delivered too. Testing the
        // end here also stops the loop when the text has no closing "|".
        if (!visit(record) || end == text.size()) return;
        pos = end + 1;
    }
}

// The value after the first occurrence of `marker` anywhere in the text, up to the next "|"; nullopt when
// the marker is missing. The room list reads figures this way without loading the snapshot.
std::optional<std::string_view> ScanValue(std::string_view text, std::string_view marker) {
    // Callers include the colon in the marker. "OriginalAssignments:" does not contain
    // "PlayerAssignments:", so a search for the current seats does not match the key of the
    // original ones.
    const size_t at = text.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    // The marker was found, so at + marker.size() is at most the text's length and substr cannot
    // throw. The result is a view into the caller's text.
    std::string_view rest = text.substr(at + marker.size());
    const size_t end = rest.find('|');
    return end == std::string_view::npos ? rest : rest.substr(0, end);
}

// Gives raw columns without decoding or logging, so the callers check the column count and parse
// what they need themselves.
std::vector<std::vector<std::string>> ScanRows(std::string_view value) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& row : Split(value, ';', false)) rows.push_back(Split(row, ',', true));
    return rows;
}

}  // namespace

std::string GameData::Serialize() {
    // Absent fields are left out instead of being written empty, and Deserialize clears those
    // optionals first, so a missing record reads back as absent. GamePhase differs: when it is
    // missing the reader starts from 0.
    const GameDataState& s = Current();
    std::vector<std::string> records;
    // Written first so that ExtractStateSequence can stop at the first record instead of walking
    // the whole snapshot.
    records.push_back("StateSequence:" + std::to_string(s.StateSequence));
    records.push_back("Mode:" + s.Mode);
    if (s.PartScore) records.push_back("PartScore:" + JoinInts(*s.PartScore));
    if (s.MatchScoreSheet) {
        std::string value;
        for (size_t i = 0; i < s.MatchScoreSheet->size(); ++i) {
            if (i > 0) value += ';';
            value += JoinInts((*s.MatchScoreSheet)[i]);
        }
        records.push_back("MatchScoreSheet:" + value);
    }
    // The explicit std::string is needed: adding a char to a string literal would move a pointer
    // instead of appending the character.
    if (s.PartFire) records.push_back(std::string("PartFire:") + *s.PartFire);
    if (s.PartValue) records.push_back("PartValue:" + std::to_string(*s.PartValue));
    if (s.GamePhase) records.push_back("GamePhase:" + std::to_string(*s.GamePhase));
    if (s.PlayerEngagement) {
        std::string value;
        for (size_t i = 0; i < s.PlayerEngagement->size(); ++i) {
            if (i > 0) value += ',';
            value += (*s.PlayerEngagement)[i].value_or("");
        }
        records.push_back("PlayerEngagement:" + value);
    }
    if (s.PlayerEngagementHistory) {
        std::string value;
        for (size_t i = 0; i < s.PlayerEngagementHistory->size(); ++i) {
            if (i > 0) value += ';';
            // Three levels share one record: "|" ends it, ";" separates the seats and "~"
            // separates the bids of one seat. A bid must therefore contain none of these.
            value += kelvo::platform::Join("~", (*s.PlayerEngagementHistory)[i]);
        }
        records.push_back("PlayerEngagementHistory:" + value);
    }
    if (s.EngagedPlayer) records.push_back("EngagedPlayer:" + std::to_string(*s.EngagedPlayer));
    if (s.PartFirstPlayer) records.push_back("PartFirstPlayer:" + std::to_string(*s.PartFirstPlayer));
    records.push_back("PlayedDeck:" + s.PlayedDeck.Serialize());
    records.push_back("LastPlayedDeck:" + s.LastPlayedDeck.Serialize());
    if (s.PlayerDecks) records.push_back("PlayerDecks:" + JoinDecks(*s.PlayerDecks));
    if (s.FullCardDeck) records.push_back("FullCardDeck:" + s.FullCardDeck->Serialize());
    if (s.TeamsDecks) records.push_back("TeamsDecks:" + JoinDecks(*s.TeamsDecks));
    if (s.CurrentPlayer) records.push_back("CurrentPlayer:" + std::to_string(*s.CurrentPlayer));
    if (!s.AlreadySung.empty()) {
        std::string value;
        for (char suit : s.AlreadySung) {
            // Each suit adds exactly one character, so a non-empty value means that an earlier
            // suit is already there.
            if (!value.empty()) value += ',';
            value += suit;
        }
        records.push_back("AlreadySung:" + value);
    }
    records.push_back("HasSungThisTurn:" + kelvo::platform::BoolText(s.HasSungThisTurn));
    records.push_back("TotalSungPoints:" + std::to_string(s.TotalSungPoints));
    // An empty seat list writes no record at all, and GetAvailableSeatsCount takes the missing
    // record as a table with 4 free seats.
    if (!s.PlayerAssignments.empty()) records.push_back("PlayerAssignments:" + SeatRows(s.PlayerAssignments, true));
    records.push_back("LifecycleState:" + std::to_string(static_cast<int>(s.LifecycleState)));
    records.push_back("CurrentDealNumber:" + std::to_string(s.CurrentDealNumber));
    if (!s.OriginalPlayerAssignments.empty()) {
        records.push_back("OriginalAssignments:" + SeatRows(s.OriginalPlayerAssignments, false));
    }
    // Last, because its value runs to the end of the text.
    if (s.BotInformationSetData && !s.BotInformationSetData->empty()) {
        records.push_back("BotData:" + *s.BotInformationSetData);
    }
    return kelvo::platform::Join("|", records);
}

void GameData::Deserialize(std::string_view serializedData) {
    GameDataState& s = Current();
    // Serialize omits absent fields, so what the previous state held in them has to be cleared
    // here. Otherwise an old contract or hand would survive a snapshot that no longer has one.
    s.PartScore.reset();
    s.MatchScoreSheet.reset();
    s.PlayerEngagement.reset();
    s.PlayerEngagementHistory.reset();
    s.PlayerDecks.reset();
    s.FullCardDeck.reset();
    s.TeamsDecks.reset();
    s.PartFire.reset();
    s.PartValue.reset();
    s.EngagedPlayer.reset();
    s.PartFirstPlayer.reset();
    s.CurrentPlayer.reset();
    s.GamePhase = 0;
    s.PlayedDeck = Deck();
    s.LastPlayedDeck = Deck();
    s.AlreadySung.clear();
    s.PlayerAssignments.clear();
    s.OriginalPlayerAssignments.clear();
    s.LifecycleState = GameLifecycleState::WaitingInRoom;
    s.CurrentDealNumber = 0;

    ForEachRecord(serializedData, [&](const Record& record) {
        const std::string_view key = record.key;
        const std::string_view value = record.value;
        // This test must come first and end the walk, or pieces of the bot text would be taken for
        // records. With "BotData:a|GamePhase:3" the bot data becomes "a|GamePhase:3" and the phase
        // is left alone.
        if (key == "BotData") {
            // The bot data text holds "|" itself and is always the last record: take the rest of the text.
            s.BotInformationSetData =
                record.hasColon ? std::string(serializedData.substr(record.valueOffset)) : std::string();
            return false;
        }
        if (key == "StateSequence") {
            s.StateSequence = ReadInt64OrEmpty(key, value, 0, 0);
        } else if (key == "PartScore") {
            // An empty value stands for a score of {0,0}, while a malformed one leaves the score
            // absent.
            s.PartScore = value.empty() ? std::optional<std::vector<int>>(std::vector<int>{0, 0}) : ReadIntList(key, value);
        } else if (key == "MatchScoreSheet") {
            std::vector<std::vector<int>> sheet;
            // Rows collect in a local sheet and are stored only if all of them parse, because a
            // sheet with a row missing would give wrong totals. An empty value gives a present
            // sheet without rows, for which GetMatchTotals returns nullopt.
            bool ok = true;
            if (!value.empty()) {
                for (const std::string& row : Split(value, ';', true)) {
                    auto parsed = ReadIntList(key, row);
                    if (!parsed) {
                        ok = false;
                        break;
                    }
                    sheet.push_back(std::move(*parsed));
                }
            }
            if (ok) s.MatchScoreSheet = std::move(sheet);
        } else if (key == "PartFire") {
            if (!value.empty()) {
                // The first character after trimming counts and the rest is ignored. An empty
                // value leaves the field absent silently; one made of blanks is logged.
                std::string_view trimmed = TrimView(value);
                if (trimmed.empty()) {
                    WarnMalformed(key, value);
                } else {
                    s.PartFire = trimmed.front();
                }
            }
        } else if (key == "PartValue") {
            s.PartValue = ReadOptionalInt(key, value);
        } else if (key == "GamePhase") {
            // The two cases differ here: an empty value makes the phase absent, while an
            // unreadable one makes it 0.
            s.GamePhase = ReadOptionalInt(key, value, 0);
        } else if (key == "PlayerEngagement") {
            std::vector<std::optional<std::string>> bids;
            for (const std::string& piece : Split(value, ',', true)) bids.emplace_back(Trim(piece));
            s.PlayerEngagement = std::move(bids);
        } else if (key == "PlayerEngagementHistory") {
            const std::vector<std::string> pieces = Split(value, ';', true);
            // The history gets four seats whatever the text holds: missing seats have empty lists
            // and pieces after the fourth are dropped.
            std::vector<std::vector<std::string>> history(4);
            for (size_t k = 0; k < 4 && k < pieces.size(); ++k) history[k] = Split(pieces[k], '~', false);
            s.PlayerEngagementHistory = std::move(history);
        } else if (key == "EngagedPlayer") {
            s.EngagedPlayer = ReadOptionalInt(key, value);
        } else if (key == "PartFirstPlayer") {
            s.PartFirstPlayer = ReadOptionalInt(key, value);
        } else if (key == "PlayedDeck") {
            s.PlayedDeck = Deck::Deserialize(value);
            LogDeck(key, s.PlayedDeck);
        } else if (key == "LastPlayedDeck") {
            s.LastPlayedDeck = Deck::Deserialize(value);
            LogDeck(key, s.LastPlayedDeck);
        } else if (key == "PlayerDecks") {
            s.PlayerDecks = ReadDeckList(key, value);
        } else if (key == "FullCardDeck") {
            s.FullCardDeck = Deck::Deserialize(value);
            LogDeck(key, *s.FullCardDeck);
        } else if (key == "TeamsDecks") {
            s.TeamsDecks = ReadDeckList(key, value);
        } else if (key == "CurrentPlayer") {
            s.CurrentPlayer = ReadOptionalInt(key, value);
        } else if (key == "AlreadySung") {
            std::vector<char> sung;
            if (!value.empty()) {
                for (const std::string& piece : Split(value, ',', true)) {
                    std::string_view trimmed = TrimView(piece);
                    // A blank piece costs only itself, unlike in ReadIntList: "a, ,b" logs a
                    // warning and keeps 'a' and 'b'.
                    if (trimmed.empty()) {
                        WarnMalformed(key, value);
                        continue;
                    }
                    sung.push_back(trimmed.front());
                }
            }
            s.AlreadySung = std::move(sung);
        } else if (key == "HasSungThisTurn") {
            s.HasSungThisTurn = ReadBool(key, value, false);
        } else if (key == "TotalSungPoints") {
            s.TotalSungPoints = ReadInt32(key, value, 0);
        } else if (key == "PlayerAssignments") {
            s.PlayerAssignments = ReadSeatRows(key, value, true);
        } else if (key == "LifecycleState") {
            s.LifecycleState = ReadLifecycle(value);
        } else if (key == "CurrentDealNumber") {
            s.CurrentDealNumber = ReadInt32OrEmpty(key, value, 0, 0);
        } else if (key == "OriginalAssignments") {
            s.OriginalPlayerAssignments = ReadSeatRows(key, value, false);
        }
        // Reached for unrecognised keys as well, so a record that has no branch above is passed
        // over and reading continues.
        return true;
    });
}

int64_t GameData::ExtractStateSequence(std::string_view serializedData) {
    int64_t result = 0;
    ForEachRecord(serializedData, [&](const Record& record) {
        int64_t parsed = 0;
        // A record whose number does not parse does not end the search:
        // "StateSequence:x|StateSequence:7" gives 7. With no readable number the result is 0, and
        // nothing is logged or stored.
        if (record.key == "StateSequence" && kelvo::platform::TryParseInt64(record.value, parsed)) {
            result = parsed;
            return false;
        }
        return true;
    });
    return result;
}

bool GameData::DeserializeIfNewer(std::string_view serializedData) {
    // Equal counts as not newer, so a state at 5 accepts 6 but refuses 5, and receiving the same
    // snapshot twice loads it once. A text without a readable sequence counts as 0. On refusal the
    // state is untouched.
    if (ExtractStateSequence(serializedData) <= Current().StateSequence) return false;
    Deserialize(serializedData);
    return true;
}

void GameData::DeserializeAssignmentsOnly(std::string_view serializedData) {
    // Nothing is cleared first: a field changes only if its record is present. StateSequence is
    // not updated, so a later DeserializeIfNewer can still load the same snapshot in full.
    GameDataState& s = Current();
    ForEachRecord(serializedData, [&](const Record& record) {
        if (record.key == "LifecycleState") {
            s.LifecycleState = ReadLifecycle(record.value);
        } else if (record.key == "PlayerAssignments") {
            s.PlayerAssignments = ReadSeatRows(record.key, record.value, true);
        } else if (record.key == "OriginalAssignments") {
            s.OriginalPlayerAssignments = ReadSeatRows(record.key, record.value, false);
        }
        return true;
    });
}

bool GameData::IsActorPendingInSerializedData(std::string_view serializedData, int actorNumber) {
    std::optional<std::string_view> assignments;
    ForEachRecord(serializedData, [&](const Record& record) {
        if (record.key == "PlayerAssignments" && record.hasColon) {
            // The view points into serializedData, not into the record, so it stays valid after
            // the walk ends.
            assignments = record.value;
            return false;
        }
        return true;
    });
    if (!assignments || assignments->empty()) return false;
    for (const std::string& row : Split(*assignments, ';', true)) {
        const std::vector<std::string> fields = Split(row, ',', true);
        // Column 6 is PendingActorNumber. Rows of six columns or fewer do not have it, and a blank
        // one means that nobody is pending.
        if (fields.size() <= 6 || kelvo::platform::IsNullOrWhiteSpace(fields[6])) continue;
        int32_t pending = 0;
        if (kelvo::platform::TryParseInt32(fields[6], pending) && pending == actorNumber) return true;
    }
    return false;
}

int GameData::GetAvailableSeatsCount(std::string_view serializedData) {
    // No text and no seat record both mean that no seat has been assigned yet, so all four are
    // free.
    if (serializedData.empty()) return 4;
    const auto value = ScanValue(serializedData, "PlayerAssignments:");
    if (!value) return 4;
    int count = 0;
    for (const auto& fields : ScanRows(*value)) {
        // Column 5 is read below, so shorter rows are skipped. Of the rows "1,true,,,,0",
        // "2,true,5,,,0", "3,true,,,,1" and "4,false,7,,,0" only the first counts: the second has
        // an actor, the third a non-zero status and the fourth is no bot.
        if (fields.size() < 6 || !kelvo::platform::EqualsIgnoreCase(fields[1], "true")) continue;
        // A bot seat with an actor is a human's on autoplay: not free.
        if (!kelvo::platform::IsNullOrWhiteSpace(fields[2])) continue;
        int32_t status = 0;
        // A status that does not parse is treated like 0, so such a bot seat still counts as free.
        if (!kelvo::platform::TryParseInt32(fields[5], status) || status == 0) ++count;
    }
    return count;
}

int GameData::GetOccupiedSeatsCount(std::string_view serializedData) {
    if (serializedData.empty()) return 0;
    const auto value = ScanValue(serializedData, "PlayerAssignments:");
    if (!value) return 0;
    int count = 0;
    for (const auto& fields : ScanRows(*value)) {
        if (fields.size() < 6) continue;
        int32_t status = 0;
        // The parse result is tested first, so an unreadable status means not locked. A bot seat
        // counts as occupied only with status 1, while a seat not marked "true" counts whatever
        // its status is.
        const bool locked = kelvo::platform::TryParseInt32(fields[5], status) && status == 1;
        if (!kelvo::platform::EqualsIgnoreCase(fields[1], "true") || locked) ++count;
    }
    return count;
}

int GameData::GetLifecycleState(std::string_view serializedData) {
    if (serializedData.empty()) return 0;
    const auto value = ScanValue(serializedData, "LifecycleState:");
    if (!value) return 0;
    // An unreadable value gives 0, as an empty text or a missing record does. The number is
    // returned as written, with no conversion to the enum.
    return kelvo::platform::TryParseInt32(*value).value_or(0);
}

int GameData::GetPlayerAssignmentsCount(std::string_view serializedData) {
    const auto value = ScanValue(serializedData, "PlayerAssignments:");
    if (!value) return 0;
    // Rows are counted without looking at their columns, so a row that ReadSeatRow would reject
    // for having fewer than four is included here.
    return static_cast<int>(Split(*value, ';', false).size());
}

}  // namespace kelvo_game_logic
