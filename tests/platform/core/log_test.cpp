/*
 * Logs through Log and reads the lines back from a LogCapture, which has to exist before the first
 * line is written. A listener that logs and throws must neither lose lines nor let its exception
 * reach the caller.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kelvo::platform;

TEST(LogTest, CaptureSeesLinesFromAnyThreadWithTheirType) {
    LogCapture capture;
    Log::Info("[A] one");
    // Joined at once, so this line is certain to come second.
    std::thread([] { Log::Warning("[B] two"); }).join();
    Log::ErrorFormat("[C] {0}", 3);
    auto lines = capture.Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(LogType::Log, lines[0].type);
    EXPECT_EQ("[B] two", lines[1].message);
    EXPECT_EQ(LogType::Warning, lines[1].type);
    EXPECT_EQ("[C] 3", lines[2].message);
    EXPECT_EQ("Log", ToString(LogType::Log));
}

TEST(LogTest, ListenerMayLogAndMayThrow) {
    LogCapture capture;
    int handle = Log::AddListener([](const std::string& m, const std::string&, LogType) {
        // Only "outer" triggers another line; without the condition the listener could feed itself
        // endlessly.
        if (m == "outer") Log::Info("inner");
        throw std::runtime_error("listener failure");
    });
    Log::Info("outer");
    Log::RemoveListener(handle);
    EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), capture.Messages());
}
