// Escaping of the free-text fields (user ids and nicknames) of the snapshot's seat rows, so that a name
// holding a separator of the snapshot text cannot split a row or forge a record. Anyone who reads seat rows
// out of a snapshot by hand decodes those fields with Decode.
#pragma once

#include <string>
#include <string_view>

namespace kelvo_game_logic {

class SeatFieldCodec {
public:
    // "%" "|" ";" "," ":" become "%25" "%7C" "%3B" "%2C" "%3A"; everything else is kept.
    static std::string Encode(std::string_view text);
    // Undoes exactly those five escapes, in either letter case; any other "%" stays as written. Never fails.
    static std::string Decode(std::string_view text);
};

}  // namespace kelvo_game_logic
