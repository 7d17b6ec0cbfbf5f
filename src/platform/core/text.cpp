// The text-building helpers.
#include "platform/core/text.h"

#include <cstdint>
#include <cstdio>

#include "platform/core/parse.h"

namespace kelvo::platform {

// Builds and cleans text for logs and display, working on raw UTF-8 bytes. The append and trim
// helpers change the caller's string in place, while the others return a new one. EscapeForLog
// walks its input one sequence at a time, relying on SequenceLength both to validate the bytes and
// to decode the code point that decides how they are written.
void AppendJoined(std::string& text, std::string_view separator, std::string_view item) {
    if (!text.empty()) text.append(separator);
    text.append(item);
}

void AppendLine(std::string* buffer, std::string_view line) {
    if (buffer == nullptr) return;
    buffer->append(line);
    buffer->push_back('\n');
}

void TrimEnd(std::string& text) {
    while (!text.empty() && IsWhiteSpace(text.back())) text.pop_back();
}

namespace {

// The length of the UTF-8 sequence that starts at i, or 0 when the bytes there are not one.
size_t SequenceLength(std::string_view text, size_t i, uint32_t& cp) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // The high bits of the lead byte give the length; a continuation byte or 0xF8 and above
    // matches no pattern and yields 0.
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xe  ? 3
                          : (lead >> 3) == 0x1e ? 4
                                                : 0;
    // Checked before the loop reads ahead, so a sequence cut off by the end of the text is
    // refused.
    if (length == 0 || i + length > text.size()) return 0;
    cp = length == 1 ? lead : length == 2 ? (lead & 0x1fu) : length == 3 ? (lead & 0x0fu) : (lead & 0x07u);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(text[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (next & 0x3fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length, so C0 80, which decodes to 0 in two bytes, falls below 0x80
    // and is refused.
    if (cp < smallest[length] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return 0;
    return length;
}

}  // namespace

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[8];
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t length = SequenceLength(text, i, cp);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<uint8_t>(text[i]));
            out += escape;
            // Only one byte is skipped, so a valid character right after a bad byte is still
            // recognised.
            ++i;
            continue;
        }
        if (cp == '\\') {
            out += "\\\\";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(cp));
            out += escape;
        } else if ((cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
            out += escape;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string CapForLog(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // The text is longer than maxBytes here, so reading text[cut] stays in range. Stepping back
    // over continuation bytes keeps a character from being split.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xc0) == 0x80) --cut;
    // The suffix comes on top of maxBytes, so the result can be longer than the cap.
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string Utf16UnitToUtf8(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return "\xEF\xBF\xBD";
    std::string utf8;
    if (unit < 0x80) {
        utf8 += static_cast<char>(unit);
    } else if (unit < 0x800) {
        utf8 += static_cast<char>(0xC0 | (unit >> 6));
        utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        // For example 0x20AC becomes E2 82 AC: four bits, then six, then six.
        utf8 += static_cast<char>(0xE0 | (unit >> 12));
        utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return utf8;
}

}  // namespace kelvo::platform
