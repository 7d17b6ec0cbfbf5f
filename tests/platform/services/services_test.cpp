/*
 * Exercises the static services that game code calls for web addresses, clipboard, screen and
 * application settings. Web addresses go through a filter to a replaceable launcher, so no browser
 * is started. The clipboard is tried with SDL's video subsystem down and then up. The screen and
 * application tests each create an EngineHost first, because the static calls read from and write
 * to the running host; they then compare both sides.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/services/application_services.h"
#include "platform/services/clipboard.h"
#include "platform/services/screen_services.h"
#include "platform/services/web_opener.h"

using namespace kelvo::platform;
using namespace kelvo::platform::services;

namespace {

TEST(WebOpenerTest, OnlyHttpAndHttpsAddressesWithAHostReachTheOpener) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The accepted ones cover an upper-case scheme, a port, a bracketed IPv6 host and a percent
    // escape. The refused ones have another scheme or none, an empty host, a user part before the
    // host, or a raw space, line break, quote or non-ASCII byte.
    const Case cases[] = {
        {"https://kelvo.example/pages/rules.html", true},
        {"http://kelvo.example/en/index.html", true},
        {"HTTPS://Kelvo.Example/", true},
        {"https://kelvo.example:8443/a?b=c#d", true},
        {"http://[::1]:8080/", true},
        {"https://kelvo.example/a%20b", true},
        {"", false},
        {"kelvo.example/pages/rules.html", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://kelvo.example/", false},
        {"mailto:someone@kelvo.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:443/", false},
        {"http://[]/", false},
        {"https://trusted.example@elsewhere.example/", false},
        {"https://kelvo.example/a b", false},
        {"https://kelvo.example/\n--help", false},
        {"https://kelvo.example/$(reboot)\"", false},
        {"https://kelvo.example/caf\xc3\xa9", false},
        {" https://kelvo.example/", false},
        {"-https://kelvo.example/", false},
    };
    std::vector<std::string> opened;
    // Stands in for the system's opener: it records the address and reports success.
    WebOpener::SetLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // New for each address, so the count is that address's own. IsAllowed and OpenUrl both run
        // under it, and a refused address must bring one warning from the two together.
        LogCapture capture;
        EXPECT_EQ(c.allowed, WebOpener::IsAllowed(c.url));
        EXPECT_EQ(c.allowed, ApplicationServices::OpenUrl(c.url));
        EXPECT_EQ(c.allowed ? 0 : 1, capture.Count(LogType::Warning));
        if (c.allowed) expected.push_back(c.url);
    }
    // Also shows that addresses arrive once each, in order and unaltered: the upper-case one keeps
    // its spelling.
    EXPECT_EQ(expected, opened);
}

TEST(WebOpenerTest, ALauncherThatCannotStartIsLoggedAndAnswersFalse) {
    WebOpener::SetLauncher([](const std::string&) { return false; });
    LogCapture capture;
    EXPECT_FALSE(WebOpener::Open("https://kelvo.example/"));
    EXPECT_TRUE(capture.Contains("Could not start the browser"));
}

TEST(ClipboardTest, TextRoundTripsWithAndWithoutTheVideoSubsystem) {
    // The first half is about the fallback kept in the process, so it means nothing if SDL video
    // is already up.
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
    Clipboard::SetText("SEED:1|Phase:3");
    EXPECT_EQ("SEED:1|Phase:3", Clipboard::GetText()) << "kept in the process";
    Clipboard::Reset();
    EXPECT_EQ("", Clipboard::GetText());

    // Must come before the subsystem starts, as SDL picks its driver then. The offscreen driver
    // needs no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO));
    Clipboard::SetText("Éé 40 Oros");
    EXPECT_EQ("Éé 40 Oros", Clipboard::GetText()) << "through SDL, which keeps its own where the driver has none";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(ScreenServicesTest, SizeSafeAreaAndOrientationFollowTheScreen) {
    host::EngineHost host;
    struct Case {
        int width, height;
        ScreenOrientation orientation;
    };
    // Width equal to height counts as landscape. The 600 by 900 case has to stay last, because the
    // orientation check after the loop still expects its portrait.
    const Case cases[] = {
        {1280, 720, ScreenOrientation::LandscapeLeft},
        {800, 800, ScreenOrientation::LandscapeLeft},
        {600, 900, ScreenOrientation::Portrait},
    };
    for (const Case& c : cases) {
        host.Application().SetScreenSize(c.width, c.height);
        EXPECT_EQ(c.width, ScreenServices::Width());
        EXPECT_EQ(c.height, ScreenServices::Height());
        host::Rect safe = ScreenServices::SafeArea();
        EXPECT_EQ(0, safe.x);
        EXPECT_EQ(0, safe.y);
        EXPECT_EQ(static_cast<float>(c.width), safe.width);
        EXPECT_EQ(static_cast<float>(c.height), safe.height);
        EXPECT_EQ(c.orientation, ScreenServices::Orientation());
    }
    // Requests are kept but do not turn a desktop window.
    ScreenServices::SetOrientation(ScreenOrientation::AutoRotation);
    ScreenServices::SetAutorotateToPortraitUpsideDown(false);
    EXPECT_EQ(ScreenOrientation::AutoRotation, ScreenServices::RequestedOrientation());
    EXPECT_FALSE(ScreenServices::AutorotateToPortraitUpsideDown());
    // Not touched above, so switching one direction off leaves the others as they were.
    EXPECT_TRUE(ScreenServices::AutorotateToLandscapeLeft());
    EXPECT_EQ(ScreenOrientation::Portrait, ScreenServices::Orientation());

    EXPECT_FALSE(ScreenServices::KeepScreenOn());
    ScreenServices::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_TRUE(ScreenServices::KeepScreenOn());
}

TEST(ApplicationServicesTest, SettingsAndQuitGoToTheRunningHost) {
    host::EngineHost host;
    ApplicationServices::SetTargetFrameRate(30);
    ApplicationServices::SetVSyncCount(0);
    ApplicationServices::SetRunInBackground(true);
    EXPECT_EQ(30, host.Application().TargetFrameRate());
    EXPECT_EQ(0, host.Application().VSyncCount());
    EXPECT_TRUE(host.Application().RunInBackground());
    // Only a request: IsQuitting stays false until the host's next Tick takes it up.
    ApplicationServices::Quit();
    EXPECT_FALSE(ApplicationServices::IsQuitting());
    host.Tick(1.0 / 30);
    EXPECT_TRUE(ApplicationServices::IsQuitting());
}

}  // namespace
