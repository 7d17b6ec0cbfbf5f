// A scene object of the engine host that can run timed routines; a routine stops when its object goes away.
#pragma once

#include <memory>

#include "platform/host/timed_routine.h"

namespace kelvo::platform::host {

class IHostObject {
public:
    virtual ~IHostObject() = default;
    // The first step runs at the object's next frame.
    virtual void StartRoutine(std::shared_ptr<ITimedRoutine> routine) = 0;
};

}  // namespace kelvo::platform::host
