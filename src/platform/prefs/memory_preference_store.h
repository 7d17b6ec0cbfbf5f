// A preference store that lives only in memory: for tests, and as the stand-in when no configuration
// folder can be found. It counts its saves so a test can tell whether anything was flushed.
#pragma once

#include <atomic>

#include "platform/prefs/preference_store.h"
#include "platform/prefs/preference_table.h"

namespace kelvo::platform {

class MemoryPreferenceStore : public IPreferenceStore {
public:
    std::optional<std::string> FindString(std::string_view key) const override { return table_.FindString(key); }
    std::optional<int32_t> FindInt(std::string_view key) const override { return table_.FindInt(key); }
    void SetString(std::string_view key, std::string_view value) override { table_.Set(key, std::string(value)); }
    void SetInt(std::string_view key, int32_t value) override { table_.Set(key, value); }
    bool HasKey(std::string_view key) const override { return table_.Has(key); }
    void DeleteKey(std::string_view key) override { table_.Delete(key); }
    bool Save() override {
        ++saveCount_;
        return true;
    }

    int SaveCount() const { return saveCount_; }
    PreferenceTable::Values Values() const { return table_.Snapshot(); }

private:
    PreferenceTable table_;
    std::atomic<int> saveCount_{0};
};

}  // namespace kelvo::platform
