// Plain shapes drawn by code as white sprites with smooth edges, tinted by the image that shows them:
// the controls' handles, tracks, arrows and spinners, and panels with rounded corners. Each is drawn
// at the pixel size asked for, so a rounded corner keeps its shape when shown at that size.
#pragma once

#include <memory>

#include "platform/resources/sprite.h"

namespace kelvo::platform::ui {

class ShapeSprites {
public:
    // A rectangle with rounded corners: filled, or only its outline of the given thickness.
    static std::shared_ptr<const Sprite> RoundedRect(int width, int height, float radius, float outline = 0);
    static std::shared_ptr<const Sprite> Disc(int diameter) { return RoundedRect(diameter, diameter, diameter / 2.0f); }
    // A triangle pointing down, its base along the top (a drop-down's arrow).
    static std::shared_ptr<const Sprite> DownArrow(int width, int height);
    // A ring open at the top whose stroke fades out towards its tail, clockwise: a busy spinner.
    static std::shared_ptr<const Sprite> SpinnerArc(int diameter, float thickness);
};

}  // namespace kelvo::platform::ui
