// The desktop frame loop: each frame handles the window's events, ticks the host with the measured
// frame time, presents, and waits out the rest of the host's frame period (its target frame rate, 30
// when none is set) through the pacing clock. It also carries the app's wishes to the window: text
// input while a field is selected, vertical sync, and the screen saver held off while the screen must
// stay on. Without focus and without leave to run in the background the host is not ticked.
#pragma once

#include <optional>

#include "platform/host/engine_host.h"
#include "platform/window/desktop_window.h"
#include "platform/window/frame_pacer.h"
#include "platform/window/pacing_clock.h"
#include "platform/window/window_input.h"

namespace kelvo::platform::window {

class WindowFrameLoop {
public:
    WindowFrameLoop(host::EngineHost& host, DesktopWindow& window, IPacingClock& clock);

    // One frame; false once the app has quit (its quit callbacks delivered).
    bool RunFrame();
    // Frames until the app quits, or until the given number ran; answers the frames that ran on.
    int Run(std::optional<int> maxFrames = std::nullopt);

    WindowInput& Input() { return input_; }
    FramePacer& Pacer() { return pacer_; }
    // The frame time the last tick got, and whether the last frame ticked the host.
    double LastDelta() const { return lastDelta_; }
    bool LastFrameTicked() const { return lastTicked_; }

private:
    void ApplyApplicationSettings();

    host::EngineHost& host_;
    DesktopWindow& window_;
    FramePacer pacer_;
    WindowInput input_;
    std::optional<int> appliedVSync_;
    std::optional<bool> appliedKeepScreenOn_;
    double lastDelta_ = 0;
    bool lastTicked_ = false;
};

}  // namespace kelvo::platform::window
