// Locked map of preference values.
#include "platform/prefs/preference_table.h"

namespace kelvo::platform {

// Every method takes the one mutex for its whole body, and reads return copies, so no caller holds
// a reference into the map once the lock is gone. Lookups use the string_view directly, which the
// map's transparent comparison allows. No method calls another, as the mutex is not recursive.
std::optional<std::string> PreferenceTable::FindString(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::nullopt;
}

std::optional<int32_t> PreferenceTable::FindInt(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* number = std::get_if<int32_t>(&it->second)) return *number;
    return std::nullopt;
}

void PreferenceTable::Set(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
        // The key is copied into a string only when it is new.
        values_.emplace(std::string(key), std::move(value));
    } else {
        // Assigning the variant may also change the stored type, from text to number or back.
        it->second = std::move(value);
    }
}

bool PreferenceTable::Has(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void PreferenceTable::Delete(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

PreferenceTable::Values PreferenceTable::Snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void PreferenceTable::Replace(Values values) {
    std::lock_guard lock(mutex_);
    // Swapped in under the lock, so a reader sees the old set or the new one, not a mixture.
    values_ = std::move(values);
}

}  // namespace kelvo::platform
