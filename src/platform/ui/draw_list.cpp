// Drawing order and hit testing.
#include "platform/ui/draw_list.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_mask_2d.h"

namespace kelvo::platform::ui {

using host::GameObject;

namespace {

// Builds the flat drawing order in two passes and hit-tests against it. The first pass gathers the
// canvases that sort on their own and orders them; the second walks each one's subtree and emits
// its graphics, stopping at nested canvases that have a batch of their own. Alpha, raycast
// blocking and clip travel down the walk by value, so siblings do not affect each other. Raycast
// collects afresh and reads the list backwards.
struct Batch {
    Canvas* canvas;
    size_t hierarchyIndex;
};

bool StartsBatch(const GameObject& o) {
    auto* c = o.GetComponent<Canvas>();
    return c && c->Enabled() && c->SortsOnItsOwn();
}

void FindBatches(GameObject& o, std::vector<Batch>& out) {
    if (!o.ActiveInHierarchy() || o.IsPendingDestroy()) return;
    if (StartsBatch(o)) out.push_back({o.GetComponent<Canvas>(), out.size()});
    // Goes on below a batch root as well, since batches can nest; parents are recorded before
    // their children.
    for (GameObject* child : o.Children()) FindBatches(*child, out);
}

struct Walk {
    float alpha;
    bool blocks;
    std::optional<host::Rect> clip;
};

void Emit(GameObject& o, const Walk& parent, int order, bool isBatchRoot, std::vector<DrawItem>& out) {
    if (!o.ActiveInHierarchy() || o.IsPendingDestroy()) return;
    // The flag lets the batch's own root through, which would otherwise be turned away by this
    // very test.
    if (!isBatchRoot && StartsBatch(o)) return;  // drawn with its own batch
    Walk here = parent;
    if (auto* g = o.GetComponent<CanvasGroup>(); g && g->Enabled()) {
        // Under a parent alpha of 0.5, a group with 0.5 yields 0.25, or 0.5 when it ignores its
        // parents.
        here.alpha = g->ignoreParentGroups ? g->alpha : here.alpha * g->alpha;
        if (g->ignoreParentGroups) here.blocks = g->blocksRaycasts;
        else here.blocks = here.blocks && g->blocksRaycasts;
    }
    for (const auto& c : o.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(c.get());
        if (graphic && graphic->IsActiveAndEnabled()) out.push_back({graphic, here.alpha, here.clip, here.blocks, order});
    }
    // Comes after this object's graphics are emitted, so the mask narrows the clip for its
    // children only, as in RectMask2D::ClipOf.
    if (auto* m = o.GetComponent<RectMask2D>(); m && m->Enabled()) {
        host::Rect r = m->ScreenRect();
        here.clip = here.clip ? host::Rect::Intersect(*here.clip, r) : r;
    }
    for (GameObject* child : o.Children()) Emit(*child, here, order, false, out);
}

}  // namespace

std::vector<DrawItem> DrawList::Collect(const host::Scene& scene) {
    std::vector<Batch> batches;
    for (GameObject* root : scene.RootObjects()) FindBatches(*root, batches);
    // Stability matters: canvases with equal orders keep their hierarchy order, the later one
    // drawn on top.
    std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
        return a.canvas->SortingOrder() < b.canvas->SortingOrder();
    });
    std::vector<DrawItem> items;
    for (const Batch& batch : batches) {
        GameObject& o = *batch.canvas->GetGameObject();
        // What the groups and masks above the batch contribute.
        Walk start{1, true, RectMask2D::ClipOf(o)};
        // Starts from the parent because Emit applies the group on the batch root itself; starting
        // at the root would count its alpha twice.
        if (GameObject* p = o.Parent()) {
            start.alpha = CanvasGroup::AlphaOf(*p);
            start.blocks = CanvasGroup::BlocksRaycastsOf(*p);
        }
        Emit(o, start, batch.canvas->SortingOrder(), true, items);
    }
    return items;
}

Graphic* DrawList::Raycast(const host::Scene& scene, host::Vector2 point) {
    auto items = Collect(scene);
    // Later items are drawn over earlier ones, so the first hit from the end is the topmost.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->graphic->RaycastTarget() || !it->blocksRaycasts) continue;
        if (it->clip && !it->clip->Contains(point)) continue;
        if (it->graphic->ContainsScreenPoint(point)) return it->graphic;
    }
    return nullptr;
}

}  // namespace kelvo::platform::ui
