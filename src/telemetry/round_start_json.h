// Reads the records of a match-state snapshot text by hand and writes the round-start JSON text of the game
// history from them: the first seat, the hands, the seat rows and the header. Seat rows arrive from the
// network, so every field that reaches the JSON is either a number that parsed or an escaped string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/text_dictionary.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class RoundStartJson {
public:
    // The first fields of one seat row, its free-text fields decoded.
    struct SeatRow {
        int32_t Seat = 0;
        bool IsBot = false;
        // Only when the field reads as a whole number.
        std::optional<int64_t> ActorNumber;
        std::string UserId;
        std::string Nickname;
    };

    // The snapshot without blank records, records without a key and the records that change during a deal.
    static std::string Sanitize(std::string_view snapshot);
    // Key up to the first ":", value after it; a later record replaces an earlier one. Blank records and
    // records without a key before a ":" are skipped.
    static TextDictionary ReadRecords(std::string_view snapshot);
    // Rows split by ";", fields by ","; blank rows and rows of fewer than two fields are skipped.
    static std::vector<SeatRow> ReadSeatRows(std::string_view value);
    // The object with "partFirstPlayer", "playerDecks", "playerAssignments" and "header", each only when its
    // source is there; "{}" when none is.
    static std::string Write(const TextDictionary& records, std::string_view header);
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
