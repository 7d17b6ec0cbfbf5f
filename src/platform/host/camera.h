// A camera: what a camera-space or world-space canvas is seen through. Every canvas is drawn in screen space
// today, so a camera only matters to code that asks which one would map screen points into a canvas.
#pragma once

#include "platform/host/component.h"

namespace kelvo::platform::host {

class Camera final : public Cloneable<Camera> {
public:
    // Marks the scene's main camera.
    bool isMainCamera = true;

    // The first active, enabled main camera of the active scene, or none.
    static Camera* Main();
};

}  // namespace kelvo::platform::host
