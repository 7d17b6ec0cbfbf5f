// The screen as the app sees it: its size in drawable pixels, the safe area (the whole window on a
// desktop), the orientation (landscape unless the window is taller than wide), the orientation and
// auto-rotation requests of phone code (kept, but a desktop window does not turn), and the sleep time-out
// that the window applies by holding the screen saver off.
#pragma once

#include <optional>

#include "platform/host/rect.h"

namespace kelvo::platform::services {

enum class ScreenOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Values of the sleep time-out besides a count of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class ScreenServices {
public:
    static int Width();
    static int Height();
    // In screen pixels, from the lower-left corner as the interface counts.
    static host::Rect SafeArea();
    // The safe area a phone's screen would report (a notch, rounded corners); none: the whole screen.
    static void SetSafeArea(std::optional<host::Rect> area);

    // What the screen shows now: Portrait when taller than wide, else LandscapeLeft.
    static ScreenOrientation Orientation();
    // Requests are recorded for whoever reads them back; the window keeps its shape.
    static void SetOrientation(ScreenOrientation orientation);
    static ScreenOrientation RequestedOrientation();
    static bool AutorotateToPortrait();
    static bool AutorotateToPortraitUpsideDown();
    static bool AutorotateToLandscapeLeft();
    static bool AutorotateToLandscapeRight();
    static void SetAutorotateToPortrait(bool allowed);
    static void SetAutorotateToPortraitUpsideDown(bool allowed);
    static void SetAutorotateToLandscapeLeft(bool allowed);
    static void SetAutorotateToLandscapeRight(bool allowed);

    static int GetSleepTimeout();
    static void SetSleepTimeout(int timeout);
    // True while the screen must stay on: the window then keeps the screen saver off.
    static bool KeepScreenOn() { return GetSleepTimeout() == SleepTimeout::NeverSleep; }

    // Back to the start: the whole screen safe, no request, every auto-rotation allowed, the system's sleep setting.
    static void Reset();
};

}  // namespace kelvo::platform::services
