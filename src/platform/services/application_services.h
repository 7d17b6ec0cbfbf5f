// What the app asks of its application: the target frame rate and vertical sync that the window's frame
// loop follows, running in the background, quitting (the same path as the window's close button), and
// opening a web page. The state itself is the running host's application state.
#pragma once

#include <string_view>

namespace kelvo::platform::services {

class ApplicationServices {
public:
    // Frames a second the loop paces to; 0 or less leaves the host's default of 30.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
    // 0 is off; the loop then paces by the clock alone.
    static int VSyncCount();
    static void SetVSyncCount(int count);
    static bool RunInBackground();
    static void SetRunInBackground(bool run);
    static bool IsFocused();

    // Ends the app after the current frame, with the quit callbacks.
    static void Quit();
    static bool IsQuitting();

    static bool OpenUrl(std::string_view url);
};

}  // namespace kelvo::platform::services
