// The placement of every scene object: a rectangle anchored in its parent's rectangle (anchors, pivot,
// anchored position, size delta), with a local rotation and scale, and the world placement derived from
// the chain of parents. Coordinates grow rightwards and upwards, as on the screen.
#pragma once

#include <array>

#include "platform/host/component.h"
#include "platform/host/matrix4x4.h"
#include "platform/host/quaternion.h"
#include "platform/host/rect.h"
#include "platform/host/vector2.h"
#include "platform/host/vector3.h"

namespace kelvo::platform::host {

class RectTransform final : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;

    Vector2 AnchorMin() const { return anchorMin_; }
    Vector2 AnchorMax() const { return anchorMax_; }
    Vector2 Pivot() const { return pivot_; }
    Vector2 AnchoredPosition() const { return anchoredPosition_; }
    Vector2 SizeDelta() const { return sizeDelta_; }
    // Each setter that changes a value tells the scene's layout pass (see Scene::MarkLayoutDirty).
    void SetAnchorMin(Vector2 v) { Set(anchorMin_, v, LayoutChange::Self); }
    void SetAnchorMax(Vector2 v) { Set(anchorMax_, v, LayoutChange::Self); }
    void SetAnchors(Vector2 min, Vector2 max) {
        SetAnchorMin(min);
        SetAnchorMax(max);
    }
    void SetPivot(Vector2 v) { Set(pivot_, v, LayoutChange::Self); }
    void SetAnchoredPosition(Vector2 v) { Set(anchoredPosition_, v, LayoutChange::Position); }
    void SetSizeDelta(Vector2 v) { Set(sizeDelta_, v, LayoutChange::Self); }
    // The lower-left and upper-right corners' distances from their anchors.
    Vector2 OffsetMin() const;
    Vector2 OffsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = q; }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e.x, e.y, e.z); }

    // The rectangle in its own local space (the pivot at the origin).
    Rect GetRect() const;
    Vector2 RectSize() const { return GetRect().Size(); }
    // The position in the parent's space: the anchor reference point plus the anchored position.
    Vector3 LocalPosition() const;
    void SetLocalPosition(Vector3 p);

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 LossyScale() const;
    Vector3 TransformPoint(Vector3 local) const { return LocalToWorldMatrix().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return WorldToLocalMatrix().MultiplyPoint(world); }
    // Lower-left, upper-left, upper-right, lower-right, in world space.
    std::array<Vector3, 4> GetWorldCorners() const;

    // Hierarchy, as the scene object has it.
    RectTransform* Parent() const;
    int ChildCount() const;
    RectTransform* GetChild(int index) const;
    void SetParent(RectTransform* parent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    RectTransform* Find(std::string_view path) const;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectTransform>(*this); }

private:
    void Set(Vector2& field, Vector2 v, LayoutChange change) {
        if (field == v) return;
        field = v;
        MarkLayoutDirty(change);
    }
    Vector2 ParentSize() const;
    Rect ParentRect() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{};
    Vector2 sizeDelta_{100, 100};
    float localZ_ = 0;
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
};

}  // namespace kelvo::platform::host
