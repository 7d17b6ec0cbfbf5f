// The build's version values, compiled in from CMake.
#include "platform/services/build_info.h"

#ifndef KELVO_VERSION_NAME
#error "KELVO_VERSION_NAME must be set by the build"
#endif
#ifndef KELVO_VERSION_CODE
#error "KELVO_VERSION_CODE must be set by the build"
#endif

namespace kelvo::platform {

std::string BuildInfo::Version() { return KELVO_VERSION_NAME; }

int32_t BuildInfo::VersionCode() { return KELVO_VERSION_CODE; }

std::string BuildInfo::DeviceUniqueIdentifier() { return NoDeviceIdentifier; }

}  // namespace kelvo::platform
