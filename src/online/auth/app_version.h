// AppVersion: the running app's version: the build number the version gate compares with the service's
// minimum, and the version text. This platform has no Android package to ask, so the version code is the
// one the build set (the platform's build information reports it).
#pragma once

#include <cstdint>
#include <string>

namespace kelvo_ui::Auth {

class AppVersion {
public:
    // Read anew at each use.
    static int32_t BuildNumber() { return GetAndroidVersionCode(); }
    static std::string DisplayVersion();
    // The build's version code, logged as "[AppVersion] Android versionCode: {0}".
    static int32_t GetAndroidVersionCode();
};

}  // namespace kelvo_ui::Auth
