// Graphic helpers.
#include "platform/ui/graphic.h"

#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"

namespace kelvo::platform::ui {

// Gives graphics their material, canvas and hit test, with one default material shared by those
// that have none of their own, so changing it affects them all.
std::shared_ptr<Material> Graphic::GetMaterial() const {
    static auto shared = std::make_shared<Material>(std::string(Material::DefaultShader), "Default UI Material");
    return material_ ? material_ : shared;
}

Canvas* Graphic::GetCanvas() const { return GetGameObject() ? GetGameObject()->GetComponentInParent<Canvas>() : nullptr; }

bool Graphic::ContainsScreenPoint(host::Vector2 point) const {
    host::RectTransform* t = Transform();
    if (!t) return false;
    // The test runs in local space, where the rectangle is a plain box. Edges count as inside.
    host::Vector3 local = t->InverseTransformPoint({point.x, point.y, 0});
    host::Rect r = t->GetRect();
    return local.x >= r.XMin() && local.x <= r.XMax() && local.y >= r.YMin() && local.y <= r.YMax();
}

}  // namespace kelvo::platform::ui
