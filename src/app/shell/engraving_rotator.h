// The banner's busy spinner: turns clockwise while the banner is processing, then eases back to the angle
// it started at instead of stopping where it is.
#pragma once

#include "platform/host/component.h"
#include "platform/host/quaternion.h"

namespace kelvo_ui {

class EngravingRotator final : public kelvo::platform::host::Component {
public:
    float rotationSpeed = 30;  // degrees a second
    float returnSpeed = 5;     // the rate of the return to rest

    bool WasLoading() const { return wasLoading_; }

protected:
    void Start() override;
    void Update() override;

private:
    kelvo::platform::host::Quaternion initialRotation_{};
    bool wasLoading_ = false;
};

}  // namespace kelvo_ui
