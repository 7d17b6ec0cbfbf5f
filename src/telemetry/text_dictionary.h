// A small text-to-text dictionary that keeps its keys in the order they were first set, as the history
// writes its metadata: few keys, read in order, looked up rarely.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo_game_logic::Infrastructure::Logging {

class TextDictionary {
public:
    using Entry = std::pair<std::string, std::string>;

    TextDictionary() = default;
    TextDictionary(std::initializer_list<Entry> entries) {
        for (const Entry& entry : entries) Set(entry.first, entry.second);
    }

    // A key already present keeps its place and takes the new value; a new key goes last.
    void Set(std::string_view key, std::string value) {
        for (Entry& entry : entries_) {
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.emplace_back(std::string(key), std::move(value));
    }

    const std::string* TryGet(std::string_view key) const {
        for (const Entry& entry : entries_) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }
    bool ContainsKey(std::string_view key) const { return TryGet(key) != nullptr; }

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }
    void Reserve(std::size_t count) { entries_.reserve(count); }

    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        keys.reserve(entries_.size());
        for (const Entry& entry : entries_) keys.push_back(entry.first);
        return keys;
    }

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const TextDictionary&) const = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
