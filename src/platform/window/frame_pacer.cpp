// Frame pacing.
#include "platform/window/frame_pacer.h"

namespace kelvo::platform::window {

// Measures from the start time BeginFrame stores, which EndFrame needs: with a 0.030 s period,
// 0.020 s of work leaves 0.010 s to wait, 0.040 s none.
double FramePacer::BeginFrame(double periodSeconds) {
    double now = clock_.Now();
    double delta = started_ ? now - frameStart_ : periodSeconds;
    started_ = true;
    frameStart_ = now;
    return delta > 0 ? delta : 0;
}

double FramePacer::EndFrame(double periodSeconds) {
    double remaining = periodSeconds - (clock_.Now() - frameStart_);
    lastWait_ = remaining > 0 ? remaining : 0;
    if (lastWait_ > 0) clock_.Wait(lastWait_);
    return lastWait_;
}

}  // namespace kelvo::platform::window
