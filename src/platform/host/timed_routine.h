// A piece of work the host runs on the main thread over several frames: each resumption runs one step,
// which tells how long to wait before the next one, or that the routine is over.
#pragma once

#include <optional>

#include "platform/core/time.h"

namespace kelvo::platform::host {

class ITimedRoutine {
public:
    virtual ~ITimedRoutine() = default;
    // Runs one step. Returns the wait before the next step (zero: the next frame), or none when finished.
    virtual std::optional<TimeSpan> Step() = 0;
};

}  // namespace kelvo::platform::host
