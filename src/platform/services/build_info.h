// BuildInfo: what the platform's application services report about this build and this device: the app's
// version text and version code, both set at build time (CMake's KELVO_VERSION_NAME and
// KELVO_VERSION_CODE), and the device's unique identifier, which this platform does not have.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo::platform {

class BuildInfo {
public:
    // The value the platform answers when it has no device identifier.
    static constexpr const char* NoDeviceIdentifier = "n/a";

    // The version text shown to the user, e.g. "1.0.0".
    static std::string Version();
    // The build number that the version gate compares with the service's minimum.
    static int32_t VersionCode();
    // Always NoDeviceIdentifier here: a desktop has no id that survives reinstalling and is not personal.
    static std::string DeviceUniqueIdentifier();
};

}  // namespace kelvo::platform
