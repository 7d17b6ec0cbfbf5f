// Reading a locale file into its records.
#include "presentation/localization/locale_data.h"

#include <nlohmann/json.hpp>

namespace kelvo_ui {

namespace {

// Turns the JSON text of a locale into records, and the records into the lookup table from key to
// text. Parse is strict about the outer shape and lenient about single fields, for which TextField
// makes a missing field and one of the wrong type look the same.
std::optional<std::string> TextField(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::map<std::string, std::string> LocaleData::ToDictionary() const {
    std::map<std::string, std::string> dictionary;
    for (const auto& entry : messages) {
        if (!entry.key.empty()) dictionary[entry.key] = entry.value;
    }
    return dictionary;
}

std::optional<LocaleData> LocaleData::Parse(std::string_view json) {
    nlohmann::json document = nlohmann::json::parse(json);
    if (!document.is_object()) return std::nullopt;
    auto messages = document.find("messages");
    if (messages == document.end() || !messages->is_array()) return std::nullopt;

    LocaleData data;
    if (auto locale = TextField(document, "locale")) data.locale = *locale;
    if (auto displayName = TextField(document, "displayName")) data.displayName = *displayName;
    data.messages.reserve(messages->size());
    // Each list item yields one record, even one that is not an object, so positions match the
    // file. The list [5, {"key": "a", "value": 3}] gives an empty record and "a" with an empty
    // text; ToDictionary then drops the first and keeps the second.
    for (const auto& item : *messages) {
        MessageEntry entry;
        if (item.is_object()) {
            entry.key = TextField(item, "key").value_or("");
            entry.value = TextField(item, "value").value_or("");
        }
        data.messages.push_back(std::move(entry));
    }
    return data;
}

}  // namespace kelvo_ui
