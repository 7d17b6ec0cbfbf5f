// Fuzzes the escapes of the snapshot's seat-row names with arbitrary text, as another client could write
// them. Decoding never fails and never grows a text; any text survives an encode and decode unchanged; and
// a decoded text encodes to one that decodes to it again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game_model/seat_field_codec.h"
#include "fuzz/text_fuzz_target.h"

using kelvo_game_logic::SeatFieldCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = kelvo::fuzzing::InputText(data, size);
    const std::string decoded = SeatFieldCodec::Decode(text);
    if (decoded.size() > text.size()) std::abort();
    const std::string encoded = SeatFieldCodec::Encode(text);
    for (char c : encoded) {
        // No separator of the snapshot text may survive encoding.
        if (c == '|' || c == ';' || c == ',' || c == ':') std::abort();
    }
    if (SeatFieldCodec::Decode(encoded) != text) std::abort();
    if (SeatFieldCodec::Decode(SeatFieldCodec::Encode(decoded)) != decoded) std::abort();
    return 0;
}
