// The contract of a preference store: named string and integer values that survive restarts once saved.
// Each key holds one value of one type; reading it as the other type finds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::platform {

class IPreferenceStore {
public:
    virtual ~IPreferenceStore() = default;

    // Absent when the key is missing or holds the other type.
    virtual std::optional<std::string> FindString(std::string_view key) const = 0;
    virtual std::optional<int32_t> FindInt(std::string_view key) const = 0;

    // A set replaces whatever the key held, of either type.
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void SetInt(std::string_view key, int32_t value) = 0;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;

    // Makes the current values durable. False when they could not be written (the store logs why).
    virtual bool Save() = 0;

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const {
        auto value = FindString(key);
        return value ? *value : std::string(defaultValue);
    }
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const {
        return FindInt(key).value_or(defaultValue);
    }
};

}  // namespace kelvo::platform
