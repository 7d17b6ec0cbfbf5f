// Rectangle transform arithmetic.
#include "platform/host/rect_transform.h"

#include "platform/host/game_object.h"

namespace kelvo::platform::host {

// Derives the placement of a rectangle from its anchors, pivot and size delta, measured against
// the parent's rectangle. Sizes and positions are not cached: GetRect asks the parent for its
// rectangle, which asks its own parent, up to the root. World matrix, rotation and scale climb the
// same chain, and the world setters convert their input into the parent's space before storing it.
// Hierarchy calls go to the scene object, which holds the actual links.
Rect RectTransform::ParentRect() const {
    GameObject* go = GetGameObject();
    if (!go || !go->Parent()) return {};  // a root sits in a zero rectangle at the origin
    return go->Parent()->Transform().GetRect();
}

Vector2 RectTransform::ParentSize() const { return ParentRect().Size(); }

// The anchors take a share of the parent's size and the size delta is added. With a parent 800
// wide, anchors 0 to 1 and a delta of -20, the width is 780; a pivot of 0.5 then puts the left
// edge at -390.
Rect RectTransform::GetRect() const {
    Vector2 size = Vector2::Scale(ParentSize(), anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector3 RectTransform::LocalPosition() const {
    Rect parent = ParentRect();
    // The pivot picks the reference point between the two anchors: anchors 0 and 1 with pivot 0.25
    // give 0.25 of the parent's width, counted from its lower-left corner.
    Vector2 anchorRef = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    Vector2 p = parent.Min() + Vector2::Scale(parent.Size(), anchorRef) + anchoredPosition_;
    return {p.x, p.y, localZ_};
}

// Moves by the difference to the current position, so anchors and pivot keep their values; only
// depth is stored directly.
void RectTransform::SetLocalPosition(Vector3 p) {
    Vector3 current = LocalPosition();
    SetAnchoredPosition(anchoredPosition_ + Vector2(p.x - current.x, p.y - current.y));
    localZ_ = p.z;
}

Vector2 RectTransform::OffsetMin() const {
    return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::OffsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2(1, 1) - pivot_);
}

// Moves the lower-left corner while the upper-right one stays. With pivot 0.5, size 100 and
// position 0, changing the offset from -50 to -30 gives size 80 and position 10, so the other
// offset is still 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - OffsetMin();
    SetSizeDelta(sizeDelta_ - offset);
    SetAnchoredPosition(anchoredPosition_ + Vector2::Scale(offset, Vector2(1, 1) - pivot_));
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - OffsetMax();
    SetSizeDelta(sizeDelta_ + offset);
    SetAnchoredPosition(anchoredPosition_ + Vector2::Scale(offset, pivot_));
}

// Solves GetRect's size formula for the delta: 300 wanted in a parent 400 wide with anchors 0 to 1
// stores -100. A later change of the parent's size changes the result again.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parent = ParentSize();
    Vector2 delta = sizeDelta_;
    if (axis == Axis::Horizontal) {
        delta.x = size - parent.x * (anchorMax_.x - anchorMin_.x);
    } else {
        delta.y = size - parent.y * (anchorMax_.y - anchorMin_.y);
    }
    SetSizeDelta(delta);
}

Matrix4x4 RectTransform::LocalToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(LocalPosition(), localRotation_, localScale_);
    GameObject* go = GetGameObject();
    if (!go || !go->Parent()) return local;
    // The parent's matrix stands on the left, so a point passes through the local transform first.
    return go->Parent()->Transform().LocalToWorldMatrix() * local;
}

Vector3 RectTransform::Position() const { return LocalToWorldMatrix().Translation(); }

void RectTransform::SetPosition(Vector3 world) {
    GameObject* go = GetGameObject();
    if (!go || !go->Parent()) {
        SetLocalPosition(world);
        return;
    }
    SetLocalPosition(go->Parent()->Transform().InverseTransformPoint(world));
}

Quaternion RectTransform::Rotation() const {
    GameObject* go = GetGameObject();
    if (!go || !go->Parent()) return localRotation_;
    return go->Parent()->Transform().Rotation() * localRotation_;
}

void RectTransform::SetRotation(const Quaternion& world) {
    GameObject* go = GetGameObject();
    if (!go || !go->Parent()) {
        localRotation_ = world;
        return;
    }
    // World rotation is parent times local, so the parent's inverse must be applied from the left.
    // Normalizing keeps rounding errors from building up.
    localRotation_ = (go->Parent()->Transform().Rotation().Inverse() * world).Normalized();
}

Vector3 RectTransform::LossyScale() const {
    GameObject* go = GetGameObject();
    if (!go || !go->Parent()) return localScale_;
    return Vector3::Scale(go->Parent()->Transform().LossyScale(), localScale_);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Rect r = GetRect();
    Matrix4x4 m = LocalToWorldMatrix();
    return {m.MultiplyPoint({r.XMin(), r.YMin(), 0}), m.MultiplyPoint({r.XMin(), r.YMax(), 0}),
            m.MultiplyPoint({r.XMax(), r.YMax(), 0}), m.MultiplyPoint({r.XMax(), r.YMin(), 0})};
}

RectTransform* RectTransform::Parent() const {
    GameObject* go = GetGameObject();
    return go && go->Parent() ? &go->Parent()->Transform() : nullptr;
}

int RectTransform::ChildCount() const { return GetGameObject() ? GetGameObject()->ChildCount() : 0; }

RectTransform* RectTransform::GetChild(int index) const {
    GameObject* child = GetGameObject() ? GetGameObject()->Child(index) : nullptr;
    return child ? &child->Transform() : nullptr;
}

void RectTransform::SetParent(RectTransform* parent, bool worldPositionStays) {
    if (GameObject* go = GetGameObject()) go->SetParent(parent ? parent->GetGameObject() : nullptr, worldPositionStays);
}

int RectTransform::GetSiblingIndex() const { return GetGameObject() ? GetGameObject()->GetSiblingIndex() : 0; }

void RectTransform::SetSiblingIndex(int index) {
    if (GameObject* go = GetGameObject()) go->SetSiblingIndex(index);
}

void RectTransform::SetAsLastSibling() {
    if (GameObject* go = GetGameObject()) go->SetAsLastSibling();
}

RectTransform* RectTransform::Find(std::string_view path) const {
    GameObject* found = GetGameObject() ? GetGameObject()->FindChild(path) : nullptr;
    return found ? &found->Transform() : nullptr;
}

}  // namespace kelvo::platform::host
