// Frame clock stepping.
#include "platform/host/frame_clock.h"

namespace kelvo::platform::host {

namespace {
// Steps a clock once per frame and resolves which clock scene code reads: the process-wide pointer
// when one is set, otherwise a static default.
FrameClock*& CurrentClock() {
    static FrameClock* current = nullptr;
    return current;
}
}  // namespace

void FrameClock::BeginFrame(double unscaledDeltaSeconds) {
    if (unscaledDeltaSeconds < 0) unscaledDeltaSeconds = 0;
    ++frameCount_;
    unscaledDeltaTime_ = unscaledDeltaSeconds;
    unscaledTime_ += unscaledDeltaSeconds;
    // At a time scale of 0.5, a 0.02 s frame adds 0.01 s to the scaled time and 0.02 s to the
    // unscaled time.
    deltaTime_ = unscaledDeltaSeconds * timeScale_;
    time_ += deltaTime_;
}

FrameClock& FrameClock::Current() {
    static FrameClock processDefault;
    FrameClock* c = CurrentClock();
    return c ? *c : processDefault;
}

void FrameClock::SetCurrent(FrameClock* clock) { CurrentClock() = clock; }

}  // namespace kelvo::platform::host
