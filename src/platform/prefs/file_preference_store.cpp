// Reading and atomically rewriting the preferences file.
#include "platform/prefs/file_preference_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace kelvo::platform {

namespace {

// Values are read from disk once, by the constructor, and then served from the in-memory table, so
// a set reaches the disk only through Save. Load builds a whole map from the JSON and hands it to
// the table, or moves an unusable document aside and leaves the table empty. Save goes the other
// way, from a snapshot to a synced temporary file renamed over the old one. saveMutex_ orders the
// saves, while the table's own lock covers the values.
std::string ErrnoText(int error) { return std::strerror(error); }

// write may take fewer bytes than asked, so the loop goes on from where it stopped: 5000 bytes
// with 4096 taken leaves 904. On false, errno still holds the cause for the caller.
bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::filesystem::path> HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit to report, hence the fallback size. The entry's
    // strings live in this buffer, so the folder is copied into a path before returning.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; only a null result tells that apart.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
        *result->pw_dir) {
        return std::filesystem::path(result->pw_dir);
    }
    return std::nullopt;
}

// Integers outside the 32-bit range, and any other kind of number, are not preference values.
std::optional<int32_t> AsInt32(const nlohmann::json& value) {
    // Must come before the signed test, which is true for unsigned numbers too:
    // 18446744073709551615 read as int64_t would become -1 and pass the range check.
    if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(u);
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        auto i = value.get<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
            return static_cast<int32_t>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path path) : path_(std::move(path)) { Load(); }

std::optional<std::filesystem::path> FilePreferenceStore::DefaultPath() {
    std::filesystem::path configHome;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored, or the file would follow the working folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        configHome = xdg;
    } else if (auto home = HomeFolder()) {
        configHome = *home / ".config";
    } else {
        return std::nullopt;
    }
    return configHome / "kelvo" / "preferences.json";
}

void FilePreferenceStore::Load() {
    std::error_code ec;
    // With an error code, exists answers false instead of throwing, so a path that cannot be
    // examined counts as missing.
    if (!std::filesystem::exists(path_, ec)) return;

    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        Log::Warning(Format("[Preferences] Cannot read {0}; starting with no saved preferences", path_.string()));
        return;
    }
    std::stringstream content;
    content << in.rdbuf();

    nlohmann::json document = nlohmann::json::parse(content.str(), nullptr, /*allow_exceptions=*/false);
    // Malformed or empty text comes back as a discarded value; valid JSON such as [1] fails the
    // second test.
    if (document.is_discarded() || !document.is_object()) {
        KeepDamagedFile();
        return;
    }

    PreferenceTable::Values values;
    for (auto it = document.begin(); it != document.end(); ++it) {
        const auto& value = it.value();
        if (value.is_string()) {
            values.emplace(it.key(), value.get<std::string>());
        } else if (auto number = AsInt32(value)) {
            values.emplace(it.key(), *number);
        } else {
            Log::Warning(Format("[Preferences] Ignoring damaged preference \"{0}\" in {1}", it.key(), path_.string()));
        }
    }
    table_.Replace(std::move(values));
}

void FilePreferenceStore::KeepDamagedFile() {
    // Moved aside, not overwritten by the next save: the user may still want what the file held.
    const std::string stem = path_.string() + ".damaged-" + Clock::UtcNow().ToString("yyyyMMdd-HHmmss");
    std::filesystem::path kept = stem;
    std::error_code ec;
    // A second damaged file within the same second gets "-2", then "-3", up to "-99".
    for (int n = 2; std::filesystem::exists(kept, ec) && n < 100; ++n) kept = stem + "-" + std::to_string(n);
    std::filesystem::rename(path_, kept, ec);
    if (ec) {
        Log::Warning(
            Format("[Preferences] {0} is damaged and could not be kept ({1}); starting with no saved "
                   "preferences",
                   path_.string(), ec.message()));
        return;
    }
    Log::Warning(Format("[Preferences] {0} is damaged; kept it as {1} and starting with no saved preferences",
                        path_.string(), kept.string()));
}

bool FilePreferenceStore::Save() {
    // Held from the snapshot to the rename; otherwise a slower save could put its older values
    // over a newer file.
    std::lock_guard lock(saveMutex_);

    nlohmann::json document = nlohmann::json::object();
    // The snapshot is a copy, so setters are not held up by the disk work.
    for (const auto& [key, value] : table_.Snapshot()) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            document[key] = *text;
        } else {
            document[key] = std::get<int32_t>(value);
        }
    }
    // JSON holds only UTF-8; bytes that are not are written as U+FFFD rather than failing the whole save.
    std::string data = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    auto fail = [&](const std::string& what) {
        Log::Error(Format("[Preferences] Could not save {0}: {1}", path_.string(), what));
        return false;
    };

    std::error_code ec;
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
        if (ec) return fail(ec.message());
    }

    // mkstemp makes the file readable by the user alone, which suits values such as a device sign-in id.
    std::string temp = path_.string() + ".tmp-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
    // The file sits beside the target because rename cannot cross file systems.
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    int fd = ::mkstemp(tempName.data());
    if (fd < 0) return fail(ErrnoText(errno));

    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
    // Taken at once, since close and unlink may change errno.
    int writeError = errno;
    // Closed even after a failed write, to release the descriptor; its own error counts only when
    // nothing failed earlier.
    if (::close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        ::unlink(tempName.data());
        return fail(ErrnoText(writeError));
    }
    if (::rename(tempName.data(), path_.c_str()) != 0) {
        int renameError = errno;
        ::unlink(tempName.data());
        return fail(ErrnoText(renameError));
    }
    // Make the rename itself durable.
    if (path_.has_parent_path()) {
        int dirFd = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        // The new file is already in place, so failing to open or sync the folder does not turn
        // the save into a failure.
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return true;
}

}  // namespace kelvo::platform
