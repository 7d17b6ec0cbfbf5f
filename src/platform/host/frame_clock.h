// The frame clock the scene code reads: scaled time and delta, unscaled time and delta, the time scale
// and the frame count. The host steps it once per frame, by the measured time or by hand in tests.
#pragma once

#include <cstdint>

namespace kelvo::platform::host {

class FrameClock {
public:
    FrameClock() = default;

    double Time() const { return time_; }
    float DeltaTime() const { return static_cast<float>(deltaTime_); }
    double UnscaledTime() const { return unscaledTime_; }
    float UnscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTime_); }
    float TimeScale() const { return static_cast<float>(timeScale_); }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    int64_t FrameCount() const { return frameCount_; }

    // Starts a new frame that lasted the given real seconds.
    void BeginFrame(double unscaledDeltaSeconds);

    // The clock of the host that is running (or was made last); a process default otherwise.
    static FrameClock& Current();
    static void SetCurrent(FrameClock* clock);  // nullptr returns to the process default

private:
    double time_ = 0;
    double deltaTime_ = 0;
    double unscaledTime_ = 0;
    double unscaledDeltaTime_ = 0;
    double timeScale_ = 1;
    int64_t frameCount_ = 0;
};

}  // namespace kelvo::platform::host
