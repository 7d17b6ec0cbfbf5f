// The records of a locale file: { "locale": ..., "displayName": ..., "messages": [ { "key", "value" } ] }.
// Only "messages" is used by the catalogue; the other two are there for whoever reads the file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo_ui {

struct MessageEntry {
    std::string key;
    std::string value;
};

struct LocaleData {
    std::string locale = "en";
    std::string displayName = "English";
    std::vector<MessageEntry> messages;

    // Key to value over the entries with a non-empty key; a later entry with the same key wins.
    std::map<std::string, std::string> ToDictionary() const;

    // Absent when the text is JSON but not an object with a "messages" list. Text that is not JSON at all
    // raises (nlohmann::json::parse_error, or out_of_range for a number beyond a double), which the caller
    // reports as a loading error. A missing or non-text field reads as its default; unknown fields are ignored.
    static std::optional<LocaleData> Parse(std::string_view json);
};

}  // namespace kelvo_ui
