// Paces frames to a period by the pacing clock: each frame starts when the previous one's period is out,
// the frame clock gets the measured time between starts, and a frame that overran waits nothing without
// shortening the next one (no catching up on lost time).
#pragma once

#include "platform/window/pacing_clock.h"

namespace kelvo::platform::window {

class FramePacer {
public:
    explicit FramePacer(IPacingClock& clock) : clock_(clock) {}

    // Starts a frame; answers the seconds since the previous frame started (the period for the first).
    double BeginFrame(double periodSeconds);
    // Waits out what is left of the period since BeginFrame; answers the wait (0 after a long frame).
    double EndFrame(double periodSeconds);
    double LastWait() const { return lastWait_; }

private:
    IPacingClock& clock_;
    bool started_ = false;
    double frameStart_ = 0;
    double lastWait_ = 0;
};

}  // namespace kelvo::platform::window
