// Layout arithmetic, in the manner of engines' row and column groups.
#include "platform/ui/layout_group.h"

#include <algorithm>
#include <climits>

#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_rebuilder.h"

namespace kelvo::platform::ui {

using host::GameObject;
using host::RectTransform;

namespace {

// Works out how large objects want to be and places children in rows and columns from those
// answers. Query reduces the answers of an object's elements to one number per axis; a group sums
// or compares these over its children, then writes each child's rectangle. RebuildObject walks a
// subtree from the top, because a child's own layout starts from the rectangle its parent has just
// written. RebuildScene picks the subtree tops from the scene's marks, while the other two entry
// points skip that choice. Group totals are worked out again at each request and not cached.
enum class SizeKind { Min, Preferred, Flexible };

// The LayoutElement wins for each value by itself: one that sets 40 beats a text asking 100, but
// one left at -1 is passed over and the 100 stands. With no answer at all the result is 0, so
// callers never see the -1.
float Query(const GameObject& object, int axis, SizeKind kind) {
    float best = -1;
    int bestPriority = INT_MIN;
    for (const auto& c : object.Components()) {
        auto* e = dynamic_cast<const ILayoutElement*>(c.get());
        if (!e || !c->Enabled()) continue;
        int priority = dynamic_cast<const LayoutElement*>(c.get()) ? 1 : 0;
        float v = kind == SizeKind::Min ? e->MinSize(axis) : kind == SizeKind::Preferred ? e->PreferredSize(axis) : e->FlexibleSize(axis);
        if (v < 0) continue;
        if (priority > bestPriority || (priority == bestPriority && v > best)) {
            best = v;
            bestPriority = priority;
        }
    }
    return std::max(best, 0.0f);
}

// Pins the child to the parent's left or top edge on one axis and leaves the other axis as it was.
// pos counts rightwards or downwards from that edge, while y grows upwards, hence the minus signs:
// pos 10, size 40 and pivot 0.5 give an anchored y of -30. Without a size the child keeps its own.
void SetChildAlongAxis(RectTransform& rect, int axis, float pos, std::optional<float> size) {
    host::Vector2 anchorMin = rect.AnchorMin(), anchorMax = rect.AnchorMax();
    host::Vector2 sizeDelta = rect.SizeDelta(), anchored = rect.AnchoredPosition();
    float s = size ? *size : (axis == 0 ? sizeDelta.x : sizeDelta.y);
    if (axis == 0) {
        anchorMin.x = anchorMax.x = 0;
        sizeDelta.x = s;
        anchored.x = pos + s * rect.Pivot().x;
    } else {
        anchorMin.y = anchorMax.y = 1;
        sizeDelta.y = s;
        anchored.y = -pos - s * (1 - rect.Pivot().y);
    }
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetSizeDelta(sizeDelta);
    rect.SetAnchoredPosition(anchored);
}

uint64_t laidOutObjects = 0;

bool HasEnabledGroup(const GameObject& object) {
    auto* group = object.GetComponent<HorizontalOrVerticalLayoutGroup>();
    return group && group->Enabled();
}

void RebuildObject(GameObject& object) {
    if (!object.ActiveInHierarchy() || object.IsPendingDestroy()) return;
    ++laidOutObjects;
    if (auto* canvas = object.GetComponent<Canvas>(); canvas && canvas->Enabled()) canvas->UpdateRootRect();
    // The fitter must come before the group: it sets this object's rectangle, and the group then
    // divides that rectangle among the children.
    if (auto* fitter = object.GetComponent<ContentSizeFitter>(); fitter && fitter->Enabled()) fitter->SetLayout();
    if (auto* group = object.GetComponent<HorizontalOrVerticalLayoutGroup>(); group && group->Enabled()) group->SetLayout();
    // Walks a copy of the child list, so a change to the list further down cannot upset the loop.
    for (GameObject* child : std::vector(object.Children())) RebuildObject(*child);
}

}  // namespace

float LayoutSizes::Min(const GameObject& object, int axis) { return Query(object, axis, SizeKind::Min); }

float LayoutSizes::Preferred(const GameObject& object, int axis) {
    return std::max(Min(object, axis), Query(object, axis, SizeKind::Preferred));
}

float LayoutSizes::Flexible(const GameObject& object, int axis) { return Query(object, axis, SizeKind::Flexible); }

bool LayoutSizes::Ignored(const GameObject& object) {
    if (!object.ActiveInHierarchy() || object.IsPendingDestroy()) return true;
    auto* e = object.GetComponent<LayoutElement>();
    return e && e->Enabled() && e->IgnoreLayout();
}

std::vector<RectTransform*> HorizontalOrVerticalLayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (GameObject* child : GetGameObject()->Children()) {
        if (!LayoutSizes::Ignored(*child)) out.push_back(&child->Transform());
    }
    return out;
}

HorizontalOrVerticalLayoutGroup::ChildSizes HorizontalOrVerticalLayoutGroup::SizesOf(RectTransform& child, int axis) const {
    ChildSizes s{};
    // A child whose size is not controlled offers its present size as both minimum and preferred,
    // so squeezing the group never narrows its slot.
    if (!ControlsSize(axis)) {
        float size = axis == 0 ? child.SizeDelta().x : child.SizeDelta().y;
        s = {size, size, 0};
    } else {
        s = {LayoutSizes::Min(*child.GetGameObject(), axis), LayoutSizes::Preferred(*child.GetGameObject(), axis),
             LayoutSizes::Flexible(*child.GetGameObject(), axis)};
    }
    // Forced expansion applies to uncontrolled children too: their slot takes a share of the spare
    // room, while the child itself keeps its size.
    if (ForcesExpand(axis)) s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

// Along the group's direction the children add up; across it the largest one decides. Three
// children of 50 with spacing 10 and padding 5 on both sides prefer 150 + 20 + 10 = 180.
HorizontalOrVerticalLayoutGroup::Totals HorizontalOrVerticalLayoutGroup::Calculate(int axis) const {
    float combinedPadding = static_cast<float>(axis == 0 ? padding_.Horizontal() : padding_.Vertical());
    bool alongMain = IsVertical() == (axis == 1);
    Totals t;
    auto children = LayoutChildren();
    for (RectTransform* child : children) {
        ChildSizes s = SizesOf(*child, axis);
        if (alongMain) {
            t.min += s.min + spacing_;
            t.preferred += s.preferred + spacing_;
            t.flexible += s.flexible;
        } else {
            t.min = std::max(t.min, s.min);
            t.preferred = std::max(t.preferred, s.preferred);
            t.flexible = std::max(t.flexible, s.flexible);
        }
    }
    // The loop added one spacing per child, but gaps lie only between children, so one comes off.
    // An empty group has none to remove and asks for its padding alone.
    if (alongMain && !children.empty()) {
        t.min -= spacing_;
        t.preferred -= spacing_;
    }
    t.preferred = std::max(t.min, t.preferred);
    t.min += combinedPadding;
    t.preferred += combinedPadding;
    return t;
}

// For a nested group these answers recurse: SizesOf asks LayoutSizes, which asks the inner group,
// which calculates over its own children.
float HorizontalOrVerticalLayoutGroup::MinSize(int axis) const { return Calculate(axis).min; }
float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const { return Calculate(axis).preferred; }
float HorizontalOrVerticalLayoutGroup::FlexibleSize(int axis) const { return Calculate(axis).flexible; }

float HorizontalOrVerticalLayoutGroup::AlignmentOnAxis(int axis) const {
    // Relies on TextAnchor being declared row by row, three to a row: MiddleRight is 5, giving 1.0
    // across (5 % 3 = 2) and 0.5 down (5 / 3 = 1).
    int a = static_cast<int>(childAlignment_);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float HorizontalOrVerticalLayoutGroup::StartOffset(int axis, float requiredWithoutPadding) const {
    float combinedPadding = static_cast<float>(axis == 0 ? padding_.Horizontal() : padding_.Vertical());
    float available = axis == 0 ? Transform()->RectSize().x : Transform()->RectSize().y;
    // In a width of 200 with padding 10 on both sides, content of 100 leaves 80, so centred it
    // starts at 10 + 40 = 50. A negative surplus moves the start back by the same rule, and
    // centred content overflows both sides equally.
    float surplus = available - (requiredWithoutPadding + combinedPadding);
    float start = static_cast<float>(axis == 0 ? padding_.left : padding_.top);
    return start + surplus * AlignmentOnAxis(axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis) {
    float size = axis == 0 ? Transform()->RectSize().x : Transform()->RectSize().y;
    bool control = ControlsSize(axis);
    float alignment = AlignmentOnAxis(axis);
    bool alongMain = IsVertical() == (axis == 1);
    auto children = LayoutChildren();
    if (!alongMain) {
        float inner = size - static_cast<float>(axis == 0 ? padding_.Horizontal() : padding_.Vertical());
        for (RectTransform* child : children) {
            ChildSizes s = SizesOf(*child, axis);
            float required = std::clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
            float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                float childSize = axis == 0 ? child->SizeDelta().x : child->SizeDelta().y;
                // The child is aligned inside its slot: a centred child of 40 in a slot of 100
                // moves in by 30.
                SetChildAlongAxis(*child, axis, start + (required - childSize) * alignment, std::nullopt);
            }
        }
        return;
    }
    Totals t = Calculate(axis);
    float pos = static_cast<float>(axis == 0 ? padding_.left : padding_.top);
    float flexibleMultiplier = 0;
    float surplus = size - t.preferred;
    if (surplus > 0) {
        // Spare room has one use: with no flexible child the whole block shifts by the alignment,
        // otherwise the children absorb it and the block starts at the padding.
        if (t.flexible == 0) {
            float combinedPadding = static_cast<float>(axis == 0 ? padding_.Horizontal() : padding_.Vertical());
            // StartOffset adds the padding itself, so it is taken out of the total first.
            pos = StartOffset(axis, t.preferred - combinedPadding);
        } else {
            // With 120 spare and flexible values 1 and 2, the multiplier is 40 and the slots grow
            // by 40 and 80.
            flexibleMultiplier = surplus / t.flexible;
        }
    }
    float minMaxLerp = 0;
    // Between minimum and preferred every child gives way in the same proportion: size 150 with
    // totals 100 and 200 yields 0.5, halfway for each. Below the minimum it stays 0 and the
    // children overflow. The test avoids dividing by zero when the totals are equal.
    if (t.min != t.preferred) minMaxLerp = std::clamp((size - t.min) / (t.preferred - t.min), 0.0f, 1.0f);
    for (RectTransform* child : children) {
        ChildSizes s = SizesOf(*child, axis);
        float childSize = s.min + (s.preferred - s.min) * minMaxLerp + s.flexible * flexibleMultiplier;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            float own = axis == 0 ? child->SizeDelta().x : child->SizeDelta().y;
            SetChildAlongAxis(*child, axis, pos + (childSize - own) * alignment, std::nullopt);
        }
        // Advances by the slot, not by the child's own size, so an uncontrolled child leaves its
        // unused room as a gap.
        pos += childSize + spacing_;
    }
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
    if (!Transform()) return;
    // Widths are written first, so a child whose height answer depends on its width is asked with
    // the new one.
    SetChildrenAlongAxis(0);
    SetChildrenAlongAxis(1);
}

void ContentSizeFitter::SetLayout() {
    GameObject* o = GetGameObject();
    for (int axis = 0; axis < 2; ++axis) {
        FitMode mode = axis == 0 ? horizontalFit_ : verticalFit_;
        if (mode == FitMode::Unconstrained) continue;
        // The sizes come from the elements on this same object, so beside a layout group the
        // fitter takes that group's total.
        float size = mode == FitMode::MinSize ? LayoutSizes::Min(*o, axis) : LayoutSizes::Preferred(*o, axis);
        Transform()->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
    }
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root) {
    // The scene's marks are left in place, so a marked subtree is still laid out again by the next
    // pass.
    if (root.GetGameObject()) RebuildObject(*root.GetGameObject());
}

void LayoutRebuilder::RebuildScene(host::Scene& scene) {
    // Root canvases follow the screen and their scalers, which nothing marks: they are checked every
    // frame, and their rectangles' setters mark them when the screen or the scale changed.
    for (GameObject* root : scene.RootObjects()) {
        if (!root->ActiveSelf() || root->IsPendingDestroy()) continue;
        if (auto* canvas = root->GetComponent<Canvas>(); canvas && canvas->Enabled()) canvas->UpdateRootRect();
    }
    // Tested after the canvas loop, so that marks set by a resized root canvas count in this very
    // pass.
    if (!scene.HasLayoutMarks()) return;
    // A marked object is laid out again from the highest ancestor whose layout reads it: up through the
    // parents whose enabled layout groups size and place their children. A moved object matters only to
    // such a group. Marks made while laying out (a value that changed) wait for the next frame, as a
    // whole pass each frame would see them.
    std::vector<GameObject*> starts;
    for (const host::Scene::LayoutMark& mark : scene.TakeLayoutMarks()) {
        GameObject* o = mark.object;
        if (!(mark.changes & static_cast<uint8_t>(host::LayoutChange::Self))) {
            if (!o->Parent() || !HasEnabledGroup(*o->Parent())) continue;
            o = o->Parent();
        }
        while (o->Parent() && HasEnabledGroup(*o->Parent())) o = o->Parent();
        starts.push_back(o);
    }
    // The order serves the binary search in covered as well as the removal of duplicates, so
    // starts must stay sorted and unchanged from here on.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    auto covered = [&](const GameObject* o) {
        // Looks at all ancestors, not just groups, because RebuildObject descends through every
        // active child and would otherwise reach the same object twice.
        for (const GameObject* p = o->Parent(); p; p = p->Parent()) {
            if (std::binary_search(starts.begin(), starts.end(), p)) return true;
        }
        return false;
    };
    std::vector<GameObject*> roots;
    for (GameObject* o : starts) {
        if (!covered(o)) roots.push_back(o);
    }
    // Disjoint subtrees: none reads what another one writes, so their order does not matter.
    for (GameObject* root : roots) RebuildObject(*root);
}

void LayoutRebuilder::RebuildSceneFully(host::Scene& scene) {
    // Marks are dropped before the walk, which visits every active object anyway; those set during
    // it stay for the next pass.
    scene.TakeLayoutMarks();
    for (GameObject* root : std::vector(scene.RootObjects())) RebuildObject(*root);
}

uint64_t LayoutRebuilder::LaidOutObjects() { return laidOutObjects; }

}  // namespace kelvo::platform::ui
