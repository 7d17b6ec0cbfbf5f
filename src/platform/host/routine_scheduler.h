// Keeps a scene's running routines and resumes those whose wait is over, once per frame, in start order.
// Routines are also indexed by owner, and ended ones leave the lists as routines start, so stopping a
// component's routines costs what it owns, with or without frames running.
#pragma once

#include <memory>
#include <unordered_map>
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

    // In start order.
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::unordered_map<const Component*, std::vector<std::shared_ptr<RoutineState>>> byOwner_;
    // The list's length after the last prune: the next start prunes once it has doubled.
    size_t prunedSize_ = 0;
    uint64_t nextId_ = 1;
};

}  // namespace kelvo::platform::host
