// The build information: the version values are the ones the build was configured with.
#include <gtest/gtest.h>

#include "platform/services/build_info.h"

namespace kelvo::platform {
namespace {

TEST(BuildInfoTest, VersionValuesComeFromTheBuildAndThereIsNoDeviceIdentifier) {
    EXPECT_EQ(BuildInfo::VersionCode(), KELVO_TEST_EXPECTED_VERSION_CODE);
    EXPECT_EQ(BuildInfo::Version(), KELVO_TEST_EXPECTED_VERSION_NAME);
    EXPECT_EQ(BuildInfo::DeviceUniqueIdentifier(), "n/a");
}

}  // namespace
}  // namespace kelvo::platform
