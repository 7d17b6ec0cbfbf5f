// Small helpers for building diagnostic and display text: joined lists, lines into an optional buffer, and
// trailing blanks trimmed in place.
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

}  // namespace kelvo::platform
