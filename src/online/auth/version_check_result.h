// VersionCheckResult: the version gate's answer: whether this build may be used, and for an update the
// minimum build number with the texts the update screen may show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo_ui::Auth {

struct VersionCheckResult {
    bool IsCompatible = false;
    std::optional<int32_t> MinimumBuildNumber;
    std::optional<std::string> CurrentVersion;
    std::optional<std::string> UpdateUrl;
    std::optional<std::string> UpdateMessage;

    static VersionCheckResult Compatible();
    static VersionCheckResult UpdateRequired(int32_t minimumBuild, std::optional<std::string> currentVersion,
                                             std::optional<std::string> updateUrl,
                                             std::optional<std::string> updateMessage);
};

}  // namespace kelvo_ui::Auth
