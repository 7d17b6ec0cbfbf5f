// Percent escapes for the five characters that carry structure in the snapshot text.
#include "game_model/seat_field_codec.h"

namespace kelvo_game_logic {

namespace {

// Returns -1 for a non-digit, which Decode tests before combining two digits. For 'b' the result
// is 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encode and Decode share this set. '%' must belong to it, or a name that literally contains "%7C"
// would come back as "|".
bool IsEscaped(char c) { return c == '%' || c == '|' || c == ';' || c == ',' || c == ':'; }

}  // namespace

std::string SeatFieldCodec::Encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (IsEscaped(c)) {
            // The unsigned value splits into two hex digits: '|' is 0x7C, so 7 and C follow the
            // percent sign.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string SeatFieldCodec::Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%" or "%2" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const char decoded = static_cast<char>(hi * 16 + lo);
                // "%41" stays as written, because 'A' is not a character that Encode escapes.
                if (IsEscaped(decoded)) {
                    out += decoded;
                    // Together with the loop's own step this passes the whole escape, so a decoded
                    // '%' is not read again: "%257C" gives "%7C", not "|".
                    i += 2;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace kelvo_game_logic
