// The spinner's turn and its return to rest.
#include "app/shell/engraving_rotator.h"

#include <cmath>

#include "presentation/messages/connection_status_manager.h"
#include "platform/host/frame_clock.h"
#include "platform/host/rect_transform.h"

namespace kelvo_ui {

using kelvo::platform::host::FrameClock;
using kelvo::platform::host::Quaternion;

void EngravingRotator::Start() { initialRotation_ = Transform()->LocalRotation(); }

void EngravingRotator::Update() {
    const float deltaTime = FrameClock::Current().DeltaTime();
    auto* rect = Transform();
    ConnectionStatusManager* banner = ConnectionStatusManager::Instance();
    if (banner && banner->IsProcessing()) {
        // About its own z axis; negative is clockwise on a screen whose y grows upwards.
        rect->SetLocalRotation(rect->LocalRotation() * Quaternion::Euler(0, 0, -rotationSpeed * deltaTime));
        wasLoading_ = true;
        return;
    }
    if (!wasLoading_) return;
    // The factor is clamped by the interpolation: a long frame lands on the rest angle, never past it.
    const Quaternion eased = Quaternion::Slerp(rect->LocalRotation(), initialRotation_, returnSpeed * deltaTime);
    rect->SetLocalRotation(eased);
    if (Quaternion::Angle(eased, initialRotation_) < 0.5f ||
        std::fabs(Quaternion::Dot(eased, initialRotation_)) > 1.0f - 1e-6f) {
        rect->SetLocalRotation(initialRotation_);
        wasLoading_ = false;
    }
}

}  // namespace kelvo_ui
