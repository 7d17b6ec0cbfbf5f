// Step objects driven as coroutines.
#include "platform/host/host_object_component.h"

namespace kelvo::platform::host {

void HostObjectComponent::StartRoutine(std::shared_ptr<ITimedRoutine> routine) {
    if (!routine) return;
    Component::StartRoutine(Drive(std::move(routine)));
}

Routine HostObjectComponent::Drive(std::shared_ptr<ITimedRoutine> routine) {
    co_await WaitForNextFrame{};  // the seam promises the first step at the next frame
    while (true) {
        std::optional<TimeSpan> wait = routine->Step();
        if (!wait) co_return;
        if (wait->Ticks() <= 0) {
            co_await WaitForNextFrame{};
        } else {
            // Network waits are real time: a paused game (time scale 0) still posts its telemetry.
            co_await WaitForSecondsRealtime{wait->TotalSeconds()};
        }
    }
}

}  // namespace kelvo::platform::host
