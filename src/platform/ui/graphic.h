// Something drawn on a canvas: a colour, a material, whether taps hit it, and the tint that controls
// (pressed, disabled) lay over it. Images and texts are graphics.
#pragma once

#include <memory>

#include "platform/host/color.h"
#include "platform/host/component.h"
#include "platform/host/vector2.h"
#include "platform/ui/material.h"

namespace kelvo::platform::ui {

class Canvas;

class Graphic : public host::Component {
public:
    host::Color GetColor() const { return color_; }
    void SetColor(host::Color color) { color_ = color; }
    // Taps on this graphic reach its object (and its parents' handlers).
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target) { raycastTarget_ = target; }

    // The material it draws with: its own when one is set, else the shared default.
    std::shared_ptr<Material> GetMaterial() const;
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
    bool HasOwnMaterial() const { return static_cast<bool>(material_); }

    // Set by selectables (pressed, disabled tints); multiplies the colour when drawn.
    host::Color Tint() const { return tint_; }
    void SetTint(host::Color tint) { tint_ = tint; }

    // The nearest canvas up the hierarchy, or none.
    Canvas* GetCanvas() const;
    // Whether a screen point lies on the graphic's rectangle.
    bool ContainsScreenPoint(host::Vector2 point) const;

private:
    host::Color color_ = host::Color::White();
    host::Color tint_ = host::Color::White();
    bool raycastTarget_ = true;
    std::shared_ptr<Material> material_;
};

}  // namespace kelvo::platform::ui
