// The clock the window's frame loop paces itself by: a monotonic "now" in seconds and a wait. The app
// uses the steady clock; tests use the manual one, whose waits only move its time, so a test drives
// the real loop frame by frame without sleeping.
#pragma once

#include <vector>

namespace kelvo::platform::window {

class IPacingClock {
public:
    virtual ~IPacingClock() = default;
    virtual double Now() = 0;
    virtual void Wait(double seconds) = 0;
};

class SteadyPacingClock final : public IPacingClock {
public:
    double Now() override;
    void Wait(double seconds) override;
};

class ManualPacingClock final : public IPacingClock {
public:
    double Now() override { return now_; }
    void Wait(double seconds) override {
        waits_.push_back(seconds);
        now_ += seconds;
    }
    // Time that passes while a frame works.
    void Advance(double seconds) { now_ += seconds; }
    const std::vector<double>& Waits() const { return waits_; }
    void ClearWaits() { waits_.clear(); }

private:
    double now_ = 0;
    std::vector<double> waits_;
};

}  // namespace kelvo::platform::window
