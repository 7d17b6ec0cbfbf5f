// Canvases, their scalers, groups and masks.
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/host/application_state.h"
#include "platform/host/rect_transform.h"
#include "platform/host/scene.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/rect_mask_2d.h"

namespace kelvo::platform::ui {

using host::GameObject;

// Answers layout and visibility questions about an object by walking up its parents, skipping
// disabled canvases, groups and masks on the way. Whether an enabled canvas lies above decides the
// rest for a canvas: a root takes its scale from its scaler and fits its rectangle to the screen,
// while a nested one defers upwards. The group and mask walks give the combined effect of the
// ancestors, which DrawList uses as the starting state of a batch. Nothing is cached, so a changed
// parent or flag shows in the next call.
bool Canvas::IsRootCanvas() const {
    GameObject* o = GetGameObject();
    for (GameObject* p = o ? o->Parent() : nullptr; p; p = p->Parent()) {
        if (auto* c = p->GetComponent<Canvas>(); c && c->Enabled()) return false;
    }
    return true;
}

// Keeps walking after a match, so the topmost enabled canvas wins; with none above, the canvas is
// its own root.
Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (GameObject* p = GetGameObject()->Parent(); p; p = p->Parent()) {
        if (auto* c = p->GetComponent<Canvas>(); c && c->Enabled()) root = c;
    }
    return root;
}

int Canvas::EffectiveSortingOrder() const {
    if (SortsOnItsOwn()) return sortingOrder_;
    for (GameObject* p = GetGameObject()->Parent(); p; p = p->Parent()) {
        // The nearest enabled canvas above answers, and it may defer further up until one sorts on
        // its own.
        if (auto* c = p->GetComponent<Canvas>(); c && c->Enabled()) return c->EffectiveSortingOrder();
    }
    return sortingOrder_;
}

float Canvas::ScaleFactor() const {
    if (!IsRootCanvas()) {
        auto* parent = GetGameObject()->Parent()->GetComponentInParent<Canvas>();
        return parent ? parent->ScaleFactor() : 1.0f;
    }
    auto& app = host::ApplicationState::Current();
    auto* scaler = GetComponent<CanvasScaler>();
    return scaler && scaler->Enabled() ? scaler->ScaleFactorFor(static_cast<float>(app.ScreenWidth()), static_cast<float>(app.ScreenHeight()))
                                       : 1.0f;
}

void Canvas::UpdateRootRect() {
    // A canvas with no canvas above it but with a parent object counts as root, yet keeps the
    // rectangle it was given.
    if (!GetGameObject() || !IsRootCanvas() || GetGameObject()->Parent()) return;
    auto& app = host::ApplicationState::Current();
    float w = static_cast<float>(app.ScreenWidth());
    float h = static_cast<float>(app.ScreenHeight());
    float scale = ScaleFactor();
    // The size below is divided by the scale, so zero or a negative factor falls back to 1.
    if (scale <= 0) scale = 1;
    host::RectTransform* t = Transform();
    t->SetAnchors({0, 0}, {0, 0});
    t->SetPivot({0.5f, 0.5f});
    // At scale 2 a 2160 by 3840 screen gives 1080 by 1920 units, which the local scale set below
    // enlarges back to the full screen.
    t->SetSizeDelta({w / scale, h / scale});
    t->SetAnchoredPosition({w / 2, h / 2});
    t->SetLocalScale({scale, scale, 1});
    t->SetLocalRotation(host::Quaternion::Identity());
}

void Canvas::ForceUpdateCanvases() {
    if (host::Scene* scene = host::Scene::Active()) LayoutRebuilder::RebuildScene(*scene);
}

float CanvasScaler::ScaleFactorFor(float screenWidth, float screenHeight) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Blends in log space, as engines do, so matching half-way treats both axes alike.
    float logW = std::log2(screenWidth / referenceResolution.x);
    float logH = std::log2(screenHeight / referenceResolution.y);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With reference 1080 by 1920, screen 2160 by 960 and match 0.5, the logs are 1 and -1, their
    // blend is 0 and the factor is 1; averaging the ratios 2 and 0.5 would give 1.25.
    return std::pow(2.0f, logW + (logH - logW) * m);
}

float CanvasGroup::AlphaOf(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* o = &object; o; o = o->Parent()) {
        auto* g = o->GetComponent<CanvasGroup>();
        if (!g || !g->Enabled()) continue;
        alpha *= g->alpha;
        // Tested after multiplying, so a group that ignores its parents still applies its own
        // alpha.
        if (g->ignoreParentGroups) break;
    }
    return alpha;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        auto* g = o->GetComponent<CanvasGroup>();
        if (!g || !g->Enabled()) continue;
        // One refusing group settles it, unless a nearer group that ignores its parents has ended
        // the walk first.
        if (!g->blocksRaycasts) return false;
        if (g->ignoreParentGroups) break;
    }
    return true;
}

bool CanvasGroup::InteractableOf(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        auto* g = o->GetComponent<CanvasGroup>();
        if (!g || !g->Enabled()) continue;
        if (!g->interactable) return false;
        if (g->ignoreParentGroups) break;
    }
    return true;
}

host::Rect RectMask2D::ScreenRect() const {
    // Takes the upright box around the corners, so a rotated mask clips to its bounding box, not
    // to its slanted edges.
    auto corners = Transform()->GetWorldCorners();
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return host::Rect::MinMax({x0, y0}, {x1, y1});
}

std::optional<host::Rect> RectMask2D::ClipOf(const GameObject& object) {
    std::optional<host::Rect> clip;
    // Starts at the parent because a mask clips what lies below it, not graphics on its own
    // object; no result means unclipped, which differs from an empty rectangle.
    for (const GameObject* o = object.Parent(); o; o = o->Parent()) {
        auto* m = o->GetComponent<RectMask2D>();
        if (!m || !m->Enabled()) continue;
        host::Rect r = m->ScreenRect();
        clip = clip ? host::Rect::Intersect(*clip, r) : r;
    }
    return clip;
}

}  // namespace kelvo::platform::ui
