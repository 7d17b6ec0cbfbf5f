// A scene object of the engine host that can run timed routines; a routine stops when its object goes away.
#pragma once

#include <memory>

#include "platform/host/object.h"
#include "platform/host/timed_routine.h"

namespace kelvo::platform::host {

class IHostObject {
public:
    virtual ~IHostObject() = default;
    // The first step runs at the object's next frame.
    virtual void StartRoutine(std::shared_ptr<ITimedRoutine> routine) = 0;
    // The object's lifetime: it reads not alive once the object has gone away.
    virtual std::shared_ptr<const ObjectLife> HostLife() const = 0;
};

// A host object kept past the call that handed it over: it reads as missing once the object has gone
// away, so that a holder outliving the object never reaches it.
class HostObjectRef {
public:
    HostObjectRef() = default;
    explicit HostObjectRef(IHostObject* object) : object_(object), life_(object ? object->HostLife() : nullptr) {}

    IHostObject* Get() const { return object_ && life_ && life_->alive ? object_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    IHostObject* object_ = nullptr;
    std::shared_ptr<const ObjectLife> life_;
};

}  // namespace kelvo::platform::host
