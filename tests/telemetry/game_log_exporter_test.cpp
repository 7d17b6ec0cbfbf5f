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

}  // namespace
