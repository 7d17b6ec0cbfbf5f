// The run's log file: each line is on disk as soon as it is logged, stamped with the time of day and its
// kind, and a file that already holds a run keeps it.
#include "app/program/log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "support/temp_folder.h"

namespace kelvo_app {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogFileTest, EachLineIsOnDiskWhenLoggedWithTheTimeOfDay) {
    const kelvo::testing_support::TempFolder folder;
    const auto file = folder.Path() / "kelvo.log";
    { std::ofstream(file) << "an earlier run\n"; }
    kelvo::platform::VirtualClock clock(kelvo::platform::DateTime(
        2026, 3, 4, 9, 8, 7, 123 * kelvo::platform::TimeSpan::TicksPerMillisecond, kelvo::platform::DateTimeKind::Utc));
    const std::string stamp = clock.UtcNow().ToLocalTime().ToString("HH:mm:ss.fff");
    LogFile log(file, &clock);
    ASSERT_TRUE(log.IsOpen());

    kelvo::platform::Log::Info("[Test] first");
    // Read while the file is still open: the line must not wait in a buffer.
    EXPECT_EQ(ReadAll(file), "an earlier run\n" + stamp + " I [Test] first\n");

    clock.Advance(kelvo::platform::TimeSpan::FromMilliseconds(1500));
    const std::string later = clock.UtcNow().ToLocalTime().ToString("HH:mm:ss.fff");
    kelvo::platform::Log::Warning("[Test] second");
    kelvo::platform::Log::Error("[Test] third");
    EXPECT_EQ(ReadAll(file), "an earlier run\n" + stamp + " I [Test] first\n" + later + " W [Test] second\n" + later +
                                 " E [Test] third\n");
}

}  // namespace
}  // namespace kelvo_app
