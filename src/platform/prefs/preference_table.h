// The values of a preference store held in memory, guarded by a lock: shared by the memory store and the
// file store, which only adds where the values come from and go to.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kelvo::platform {

class PreferenceTable {
public:
    using Value = std::variant<std::string, int32_t>;
    using Values = std::map<std::string, Value, std::less<>>;

    std::optional<std::string> FindString(std::string_view key) const;
    std::optional<int32_t> FindInt(std::string_view key) const;
    void Set(std::string_view key, Value value);
    bool Has(std::string_view key) const;
    void Delete(std::string_view key);

    Values Snapshot() const;
    void Replace(Values values);

private:
    mutable std::mutex mutex_;
    Values values_;
};

}  // namespace kelvo::platform
