// The round-start text of the game history.
#include "telemetry/round_start_json.h"

#include <array>

#include "game_model/seat_field_codec.h"
#include "platform/core/parse.h"
#include "telemetry/json_text_writer.h"

namespace kelvo_game_logic::Infrastructure::Logging {

using kelvo::platform::IsNullOrWhiteSpace;

namespace {

// Keys that Sanitize drops. They are compared whole and case-sensitively, and ReadRecords does not
// consult them, so a text that was not sanitized still yields these records.
constexpr std::array<std::string_view, 9> kVolatileKeys{
    "StateSequence", "GamePhase", "PlayerEngagement", "PlayedDeck", "LastPlayedDeck",
    "HasSungThisTurn", "TotalSungPoints", "MatchScoreSheet", "CurrentPlayer"};

bool IsVolatile(std::string_view key) {
    for (std::string_view volatileKey : kVolatileKeys) {
        if (key == volatileKey) return true;
    }
    return false;
}

// Calls visit(record) for each piece between separators, the empty ones included.
template <class Visit>
void ForEachPiece(std::string_view text, char separator, Visit visit) {
    // The text "a||b" visits "a", "" and "b", and an empty text visits one empty piece, so callers
    // decide what a blank piece means. The pieces are views into the text and must not outlive it.
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            visit(text.substr(start));
            return;
        }
        visit(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

std::string RoundStartJson::Sanitize(std::string_view snapshot) {
    std::string kept;
    kept.reserve(snapshot.size());
    ForEachPiece(snapshot, '|', [&](std::string_view record) {
        if (IsNullOrWhiteSpace(record)) return;
        const size_t colon = record.find(':');
        if (colon == std::string_view::npos || colon == 0) return;
        if (IsVolatile(record.substr(0, colon))) return;
        // The separator goes before each kept record but the first, so dropped records leave no
        // stray "|". A kept record has at least a key and a colon, so an empty result here means
        // nothing was kept yet. For example "CurrentPlayer:2||A:1|:x|B:2" becomes "A:1|B:2".
        if (!kept.empty()) kept += '|';
        kept += record;
    });
    return kept;
}

TextDictionary RoundStartJson::ReadRecords(std::string_view snapshot) {
    TextDictionary records;
    ForEachPiece(snapshot, '|', [&](std::string_view record) {
        if (IsNullOrWhiteSpace(record)) return;
        const size_t colon = record.find(':');
        if (colon == std::string_view::npos || colon == 0) return;
        // Only the first colon splits: "A:b:c" gives the key "A" and the value "b:c", and "A:"
        // gives an empty value.
        records.Set(record.substr(0, colon), std::string(record.substr(colon + 1)));
    });
    return records;
}

std::vector<RoundStartJson::SeatRow> RoundStartJson::ReadSeatRows(std::string_view value) {
    std::vector<SeatRow> rows;
    ForEachPiece(value, ';', [&](std::string_view row) {
        if (IsNullOrWhiteSpace(row)) return;
        std::vector<std::string_view> fields;
        ForEachPiece(row, ',', [&](std::string_view field) { fields.push_back(field); });
        if (fields.size() < 2) return;
        SeatRow seat;
        // A seat or bot field that does not parse falls back to 0 or false and the row is kept.
        // The later fields are optional, so the row "3,true" is enough.
        seat.Seat = kelvo::platform::TryParseInt32(fields[0]).value_or(0);
        seat.IsBot = kelvo::platform::TryParseBool(fields[1]).value_or(false);
        if (fields.size() > 2) seat.ActorNumber = kelvo::platform::TryParseInt64(fields[2]);
        // Decoding comes after the splits on ";" and ",", so a separator that decoding yields
        // stays part of the text.
        if (fields.size() > 3) seat.UserId = SeatFieldCodec::Decode(fields[3]);
        if (fields.size() > 4) seat.Nickname = SeatFieldCodec::Decode(fields[4]);
        rows.push_back(std::move(seat));
    });
    return rows;
}

std::string RoundStartJson::Write(const TextDictionary& records, std::string_view header) {
    JsonTextWriter json;
    json.BeginObject();
    if (const std::string* first = records.TryGet("PartFirstPlayer")) {
        if (const auto seat = kelvo::platform::TryParseInt32(*first)) json.Member("partFirstPlayer", *seat);
    }
    if (const std::string* decks = records.TryGet("PlayerDecks"); decks && !IsNullOrWhiteSpace(*decks)) {
        json.Name("playerDecks").BeginArray();
        // Blank cards are skipped but a blank hand still writes its array, which keeps each hand
        // at its position: "1B-2C;;3O" becomes [["1B","2C"],[],["3O"]].
        ForEachPiece(*decks, ';', [&](std::string_view hand) {
            json.BeginArray();
            ForEachPiece(hand, '-', [&](std::string_view card) {
                const std::string_view name = kelvo::platform::TrimView(card);
                if (!name.empty()) json.String(name);
            });
            json.EndArray();
        });
        json.EndArray();
    }
    if (const std::string* seats = records.TryGet("PlayerAssignments"); seats && !IsNullOrWhiteSpace(*seats)) {
        json.Name("playerAssignments").BeginArray();
        for (const SeatRow& seat : ReadSeatRows(*seats)) {
            json.BeginObject().Member("logicalPlayerId", seat.Seat).BoolMember("isBot", seat.IsBot);
            // The optional itself is tested, not its value, so an actor number of 0 is written.
            // Empty texts are left out.
            if (seat.ActorNumber) json.Member("actorNumber", *seat.ActorNumber);
            if (!seat.UserId.empty()) json.Member("userId", seat.UserId);
            if (!seat.Nickname.empty()) json.Member("nickname", seat.Nickname);
            json.EndObject();
        }
        json.EndArray();
    }
    if (!IsNullOrWhiteSpace(header)) json.Member("header", header);
    json.EndObject();
    return json.Take();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
