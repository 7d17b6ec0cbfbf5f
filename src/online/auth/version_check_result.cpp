// The version gate's two answers.
#include "online/auth/version_check_result.h"

namespace kelvo_ui::Auth {

// Builds the two forms of the version answer. A compatible answer leaves all optional fields
// empty, while an update answer always carries a minimum build and passes the three texts on as
// given, so a reader must check each text before showing it.
VersionCheckResult VersionCheckResult::Compatible() {
    VersionCheckResult result;
    result.IsCompatible = true;
    return result;
}

VersionCheckResult VersionCheckResult::UpdateRequired(int32_t minimumBuild, std::optional<std::string> currentVersion,
                                                      std::optional<std::string> updateUrl,
                                                      std::optional<std::string> updateMessage) {
    VersionCheckResult result;
    result.IsCompatible = false;
    result.MinimumBuildNumber = minimumBuild;
    result.CurrentVersion = std::move(currentVersion);
    result.UpdateUrl = std::move(updateUrl);
    result.UpdateMessage = std::move(updateMessage);
    return result;
}

}  // namespace kelvo_ui::Auth
