// The marker lines of the log buffer: stamped with the local time, one buffer line per line of text.
#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "telemetry/game_log_exporter.h"

namespace {

using kelvo_infrastructure::Logging::GameLogExporter;

class GameLogExporterTest : public ::testing::Test {
protected:
    void SetUp() override { kelvo::platform::Clock::SetCurrent(&clock); }
    kelvo::platform::VirtualClock clock{kelvo::platform::DateTime(2026, 3, 4, 9, 8, 7, 1230000,
                                                                  kelvo::platform::DateTimeKind::Utc)};
};

TEST_F(GameLogExporterTest, AMarkerIsStampedAndSplitIntoLines) {
    const std::string stamp = "[" + kelvo::platform::Clock::Now().ToString("HH:mm:ss.fff") + "] ";
    GameLogExporter::WriteMarker("Play: ISMCTS(35x350), Card=3E, ElapsedMs=12");
    GameLogExporter::WriteMarker("one\r\ntwo\rthree\n");
    const std::vector<std::string> expected{stamp + "[MARKER] Play: ISMCTS(35x350), Card=3E, ElapsedMs=12",
                                            stamp + "[MARKER] one", "two", "three", ""};
    EXPECT_EQ(GameLogExporter::BufferedLines(), expected);
    EXPECT_EQ(stamp.substr(7, 6), "07.123");  // seconds and milliseconds, whatever the zone
}

// The capture starts once (a second start keeps the first game's mode) and stops once; the buffer stays.
TEST_F(GameLogExporterTest, TheCaptureStartsOnceAndStopsOnce) {
    GameLogExporter::WriteMarker("before");
    EXPECT_FALSE(GameLogExporter::IsInitialized());
    GameLogExporter::Initialize(true);
    GameLogExporter::Initialize(false);
    EXPECT_TRUE(GameLogExporter::IsInitialized());
    EXPECT_TRUE(GameLogExporter::IsLocalGame());
    GameLogExporter::Shutdown();
    GameLogExporter::Shutdown();
    EXPECT_FALSE(GameLogExporter::IsInitialized());
    GameLogExporter::Initialize(false);
    EXPECT_FALSE(GameLogExporter::IsLocalGame());
    EXPECT_EQ(GameLogExporter::BufferedLines().size(), 1u);
}

}  // namespace
