// The kelvo program: its options (each read, bad ones refused with a clear message), and a short headless
// run under a profile folder that plays part of a match and leaves the picture of the table.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/program/kelvo_app.h"
#include "app/program/kelvo_options.h"
#include "platform/core/process_state.h"

namespace kelvo_app {
namespace {

TEST(KelvoOptionsTest, EachOptionIsRead) {
    const auto parsed = ParseKelvoOptions({"--headless", "--profile", "/tmp/p", "--local-game", "--autoplay",
                                           "--seconds", "90", "--screenshot", "t.png", "--size", "1600x900"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const KelvoOptions& o = *parsed.options;
    EXPECT_TRUE(o.headless && o.localGame && o.autoplay && !o.help);
    EXPECT_EQ(o.profile, "/tmp/p");
    EXPECT_EQ(o.seconds, 90.0);
    EXPECT_EQ(o.screenshot, "t.png");
    EXPECT_EQ(o.width, 1600);
    EXPECT_EQ(o.height, 900);
    EXPECT_TRUE(ParseKelvoOptions({"--help"}).options->help);
    for (const char* name : {"--headless", "--profile", "--local-game", "--autoplay", "--seconds", "--screenshot"}) {
        EXPECT_NE(KelvoOptions::HelpText().find(name), std::string::npos) << name;
    }
}

TEST(KelvoOptionsTest, BadOptionsAreRefusedWithAClearMessage) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"--seconds"}, "--seconds needs a number of seconds"},
        {{"--seconds", "soon"}, "--seconds needs a positive number of seconds, not 'soon'"},
        {{"--seconds", "-3"}, "--seconds needs a positive number of seconds, not '-3'"},
        {{"--profile"}, "--profile needs a folder"},
        {{"--screenshot"}, "--screenshot needs a file name"},
        {{"--size", "big"}, "--size needs WIDTHxHEIGHT between 320x240 and 7680x4320"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto parsed = ParseKelvoOptions(arguments);
        EXPECT_FALSE(parsed.options) << message;
        EXPECT_EQ(parsed.error, message);
    }
}

TEST(KelvoProgramTest, AHeadlessRunPlaysUnderItsProfileAndLeavesThePicture) {
    kelvo::platform::ProcessState::ResetAll(7);
    const std::filesystem::path profile = std::filesystem::path(::testing::TempDir()) / "kelvo-profile";
    std::filesystem::remove_all(profile);
    const std::filesystem::path picture = profile / "table.png";
    KelvoOptions options;
    options.headless = true;
    options.profile = profile.string();
    options.localGame = true;
    options.autoplay = true;
    options.seconds = 8;
    options.screenshot = picture.string();
    EXPECT_EQ(KelvoApp::Run(options), 0);
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_GT(std::filesystem::file_size(picture), 10000u);
    EXPECT_TRUE(std::filesystem::exists(profile / "logs" / "kelvo.log"));
    EXPECT_TRUE(std::filesystem::is_directory(profile / "data"));
    EXPECT_TRUE(std::filesystem::exists(profile / "preferences" / "preferences.json"));
    kelvo::platform::ProcessState::ResetAll(7);
}

}  // namespace
}  // namespace kelvo_app
