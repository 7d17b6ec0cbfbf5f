// The steady pacing clock.
#include "platform/window/pacing_clock.h"

#include <chrono>
#include <thread>

namespace kelvo::platform::window {

double SteadyPacingClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyPacingClock::Wait(double seconds) {
    if (seconds <= 0) return;
    // The system's sleep may overshoot by a scheduler tick, so it sleeps all but the last millisecond
    // and yields through the rest.
    double end = Now() + seconds;
    if (seconds > 0.002) std::this_thread::sleep_for(std::chrono::duration<double>(seconds - 0.001));
    while (Now() < end) std::this_thread::yield();
}

}  // namespace kelvo::platform::window
