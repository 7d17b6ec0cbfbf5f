// The rooms server's program raises its soft limit of open files to the hard limit, since each connection
// holds one: the default soft limit (often 1024) would refuse accepts long before the server is busy.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "server/rooms/rooms_server.h"

namespace kelvo::server::rooms {
namespace {

TEST(RoomsServerFileLimitTest, TheSoftLimitIsRaisedToTheHardLimit) {
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max < 64) GTEST_SKIP() << "the hard limit leaves nothing to raise";
    rlimit lowered = original;
    lowered.rlim_cur = original.rlim_max / 2;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const std::size_t raised = RaiseOpenFileLimit();
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    setrlimit(RLIMIT_NOFILE, &original);
    EXPECT_EQ(now.rlim_cur, original.rlim_max);
    EXPECT_EQ(raised, static_cast<std::size_t>(original.rlim_max));
}

}  // namespace
}  // namespace kelvo::server::rooms
