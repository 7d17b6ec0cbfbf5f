// How a root canvas maps its units to screen pixels: a constant factor, or scaling with the screen from a
// reference resolution, matching its width (0), its height (1) or a blend of the two.
#pragma once

#include "platform/host/component.h"
#include "platform/host/vector2.h"

namespace kelvo::platform::ui {

class CanvasScaler final : public host::Cloneable<CanvasScaler> {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    host::Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;

    // The factor for a screen of the given size.
    float ScaleFactorFor(float screenWidth, float screenHeight) const;
};

}  // namespace kelvo::platform::ui
