// Cameras: finding the main one.
#include "platform/host/camera.h"

#include "platform/host/scene.h"

namespace kelvo::platform::host {

// Walks the active scene's cameras in the order FindObjectsByType gives them and stops at the
// first match; having no active scene also gives null.
Camera* Camera::Main() {
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    for (Camera* camera : scene->FindObjectsByType<Camera>()) {
        if (camera->Enabled() && camera->isMainCamera) return camera;
    }
    return nullptr;
}

}  // namespace kelvo::platform::host
