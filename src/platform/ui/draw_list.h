// The graphics of a scene in drawing order: canvases by sorting order (nested canvases that override it
// form their own batches), then the hierarchy; each with its canvas-group alpha and mask clip. The
// renderer draws it front to back order reversed; taps test it from the last item to the first.
#pragma once

#include <optional>
#include <vector>

#include "platform/host/rect.h"
#include "platform/host/scene.h"
#include "platform/ui/graphic.h"

namespace kelvo::platform::ui {

struct DrawItem {
    Graphic* graphic;
    float alpha;                      // canvas groups' product
    std::optional<host::Rect> clip;   // screen rectangle from masks
    bool blocksRaycasts;              // canvas groups let taps hit
    int sortingOrder;
};

class DrawList {
public:
    static std::vector<DrawItem> Collect(const host::Scene& scene);
    // The topmost graphic under a screen point that taps can hit: a raycast target, inside its clip,
    // under groups that block raycasts.
    static Graphic* Raycast(const host::Scene& scene, host::Vector2 screenPoint);
};

}  // namespace kelvo::platform::ui
