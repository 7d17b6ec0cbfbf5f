// The text-building helpers.
#include "platform/core/text.h"

#include "platform/core/parse.h"

namespace kelvo::platform {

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

}  // namespace kelvo::platform
