// The app's version from the build information.
#include "online/auth/app_version.h"

#include "platform/core/log.h"
#include "platform/services/build_info.h"

namespace kelvo_ui::Auth {

// Both methods ask the build information on each call and keep nothing; BuildNumber goes through
// the version code, so it writes the log line too.
std::string AppVersion::DisplayVersion() { return kelvo::platform::BuildInfo::Version(); }

int32_t AppVersion::GetAndroidVersionCode() {
    int32_t code = kelvo::platform::BuildInfo::VersionCode();
    kelvo::platform::Log::InfoFormat("[AppVersion] Android versionCode: {0}", code);
    return code;
}

}  // namespace kelvo_ui::Auth
