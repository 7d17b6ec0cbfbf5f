// The app's persistent preference store: one JSON file under the user's configuration folder, read when the
// store is made and rewritten whole on Save through a temporary file and a rename, so a crash mid-save
// leaves the previous file intact. A damaged file is read as far as it makes sense, with a warning.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/prefs/preference_store.h"
#include "platform/prefs/preference_table.h"

namespace kelvo::platform {

class FilePreferenceStore : public IPreferenceStore {
public:
    // Reads the file when it exists; a missing file is an empty store.
    explicit FilePreferenceStore(std::filesystem::path path);

    std::optional<std::string> FindString(std::string_view key) const override { return table_.FindString(key); }
    std::optional<int32_t> FindInt(std::string_view key) const override { return table_.FindInt(key); }
    void SetString(std::string_view key, std::string_view value) override { table_.Set(key, std::string(value)); }
    void SetInt(std::string_view key, int32_t value) override { table_.Set(key, value); }
    bool HasKey(std::string_view key) const override { return table_.Has(key); }
    void DeleteKey(std::string_view key) override { table_.Delete(key); }
    bool Save() override;

    const std::filesystem::path& Path() const { return path_; }

    // "$XDG_CONFIG_HOME/kelvo/preferences.json", else "~/.config/kelvo/preferences.json"; absent when the
    // user has no home folder to speak of.
    static std::optional<std::filesystem::path> DefaultPath();

private:
    void Load();
    // A file that cannot be read as preferences is moved to "<file>.damaged-<UTC time>" beside it.
    void KeepDamagedFile();

    std::filesystem::path path_;
    PreferenceTable table_;
    std::mutex saveMutex_;
};

}  // namespace kelvo::platform
