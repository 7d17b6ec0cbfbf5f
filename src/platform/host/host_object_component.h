// Serves the host-object seam (timed routines handed in as step objects, such as the telemetry sink's
// posts) from a component: each step object becomes a timed routine of this component's scene object.
#pragma once

#include <memory>

#include "platform/host/component.h"
#include "platform/host/host_object.h"

namespace kelvo::platform::host {

class HostObjectComponent final : public Component, public IHostObject {
public:
    void StartRoutine(std::shared_ptr<ITimedRoutine> routine) override;
    std::shared_ptr<const ObjectLife> HostLife() const override { return Life(); }

private:
    static Routine Drive(std::shared_ptr<ITimedRoutine> routine);
};

}  // namespace kelvo::platform::host
