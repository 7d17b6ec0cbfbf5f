// Keeps a scene's running routines and resumes those whose wait is over, once per frame, in start order.
#pragma once

#include <memory>
#include <vector>

#include "platform/host/routine.h"

namespace kelvo::platform::host {

class FrameClock;
class GameObject;

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the first step now; an empty handle when the routine finished in that step.
    RoutineHandle Start(Routine routine, Component* owner);
    // Stops where it stands: no later step and no completion runs. Safe from inside the routine itself.
    void Stop(const RoutineHandle& handle);
    void StopAllOf(const Component* owner);
    void StopAll();
    void ResumeDue(const FrameClock& clock);
    size_t RunningCount() const;

private:
    void Resume(const std::shared_ptr<RoutineState>& state);
    void StopState(RoutineState& state);
    void Prune();

    std::vector<std::shared_ptr<RoutineState>> routines_;
    uint64_t nextId_ = 1;
};

}  // namespace kelvo::platform::host
