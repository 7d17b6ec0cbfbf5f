// Small helpers for building diagnostic and display text: joined lists, lines into an optional buffer,
// trailing blanks trimmed in place, outside text made safe for one log line, long text cut for a log, and
// one UTF-16 code unit as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::platform {

// Appends item, after the separator unless the text is still empty.
void AppendJoined(std::string& text, std::string_view separator, std::string_view item);

// Appends line and a '\n' to the buffer; nothing when there is no buffer (logging is off).
void AppendLine(std::string* buffer, std::string_view line);

// Removes the trailing white space (as IsWhiteSpace reads it) from text.
void TrimEnd(std::string& text);

// Text from outside (a request path, a peer's value) as one log line may carry it: control characters (C0,
// DEL, C1), the line and paragraph separators and bytes that are not UTF-8 become escapes ("\n", "\x1b",
// "\u0085"), and a backslash is doubled so that no escape can be forged; everything else is unchanged.
std::string EscapeForLog(std::string_view text);

// Text for a log line, unchanged up to maxBytes; a longer one is cut there (at a character's start) and
// ends with its length: "... (70000 bytes)".
std::string CapForLog(std::string_view text, size_t maxBytes = 1024);

// One UTF-16 code unit (a suit letter, a character field) as its one to three UTF-8 bytes. A lone surrogate
// has no encoding of its own and becomes U+FFFD, so the text stays well-formed.
std::string Utf16UnitToUtf8(char16_t unit);

}  // namespace kelvo::platform
