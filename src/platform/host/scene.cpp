// Scene object lifecycle: creation, activation, re-parenting, cloning, deferred destruction, callbacks.
#include "platform/host/scene.h"

#include <algorithm>

#include "platform/host/frame_clock.h"
#include "platform/host/rect_transform.h"

namespace kelvo::platform::host {

namespace {
// Owns a tree of scene objects and drives the callbacks of their components. Creating and cloning
// fill the object, root and component lists; activation sends Awake and then OnEnable, and
// deactivation stops routines and sends OnDisable. Flags on each component record what it has
// received, so that activating again does not repeat Awake. Destroy only marks and queues, and
// ProcessDestroys later sends the last callbacks and frees the memory. Callbacks may change the
// tree, so loops that send them run over copies or by index and check the state again.
Scene*& ActiveSlot() {
    static Scene* active = nullptr;
    return active;
}

// Lists a parent before its children, the order in which DestroySubtree then sends its callbacks.
void CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (GameObject* child : object.Children()) CollectSubtree(*child, out);
}
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {
    // The first scene made while none is active becomes the active one.
    if (!ActiveSlot()) ActiveSlot() = this;
}

Scene::~Scene() {
    DestroyAll();
    // Cleared only after DestroyAll, so the scene's last callbacks can still find it as the active
    // one.
    if (ActiveSlot() == this) ActiveSlot() = nullptr;
}

void Scene::DestroyAll() {
    // Everything goes, with its disable and destroy callbacks, as when the app closes a scene.
    for (GameObject* root : std::vector(roots_)) Destroy(root);
    ProcessDestroys();
    // Destroying components stops the routines they own; this also ends those started without an
    // owner.
    routines_.StopAll();
}

Scene* Scene::Active() { return ActiveSlot(); }
void Scene::SetActive(Scene* scene) { ActiveSlot() = scene; }

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    objects_.push_back(std::move(object));
    roots_.push_back(raw);
    ++version_;
    // The transform must be the first component, because the next line takes it from the front of
    // the list.
    AddComponent(*raw, std::make_unique<RectTransform>(), false);
    raw->transform_ = static_cast<RectTransform*>(raw->components_.front().get());
    // Marking all three callbacks as already sent keeps Activate and RunPendingStarts from
    // delivering them to the transform.
    raw->transform_->awoken_ = true;
    raw->transform_->enableSent_ = true;
    raw->transform_->started_ = true;
    // The object starts as a root and is moved from there. If Reparent refuses the parent, it
    // stays a root.
    if (parent) Reparent(*raw, parent, false);
    return raw;
}

// The answer depends on the current parent, so Reparent asks once before and once after changing
// the link.
std::vector<GameObject*>& Scene::SiblingsOf(GameObject& object) {
    return object.parent_ ? object.parent_->children_ : roots_;
}

void Scene::AddComponent(GameObject& object, std::unique_ptr<Component> component, bool deliverCallbacks) {
    Component* raw = component.get();
    raw->gameObject_ = &object;
    object.components_.push_back(std::move(component));
    components_.push_back(raw);
    ++version_;
    MarkLayoutDirty(object);
    // An inactive object gets its callbacks from Activate later. Cloning passes false because
    // references still have to be remapped before Awake may run.
    if (!deliverCallbacks || !object.ActiveInHierarchy()) return;
    // Set before the call, so that an activation triggered inside Awake does not send it twice.
    raw->awoken_ = true;
    Invoke(*raw, "Awake", [&] { raw->Awake(); });
    // Awake may have disabled or destroyed the component, switched the object off, or already
    // caused OnEnable to be sent.
    if (raw->enabled_ && !raw->enableSent_ && !raw->pendingDestroy_ && object.ActiveInHierarchy()) {
        raw->enableSent_ = true;
        Invoke(*raw, "OnEnable", [&] { raw->OnEnable(); });
    }
}

void Scene::Activate(GameObject& object) {
    // Awake for every component first, as an engine does when an object becomes active, then OnEnable.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        // Callbacks may add components and so reallocate the list; the index and the component's
        // own address stay usable.
        Component* c = object.components_[i].get();
        if (!c->awoken_ && !c->pendingDestroy_) {
            c->awoken_ = true;
            Invoke(*c, "Awake", [&] { c->Awake(); });
            // Awake may have switched the object off, in which case the remaining callbacks wait
            // for the next activation.
            if (!object.ActiveInHierarchy()) return;
        }
    }
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (c->enabled_ && !c->enableSent_ && !c->pendingDestroy_) {
            c->enableSent_ = true;
            Invoke(*c, "OnEnable", [&] { c->OnEnable(); });
            if (!object.ActiveInHierarchy()) return;
        }
    }
    for (GameObject* child : std::vector(object.children_)) {
        // Checked for each child in turn, because a callback of an earlier sibling may have
        // changed the hierarchy.
        if (child->activeSelf_ && child->ActiveInHierarchy()) Activate(*child);
    }
}

// Children go before their parent, the reverse of Activate. A child that is itself switched off is
// skipped, since it was already inactive.
void Scene::Deactivate(GameObject& object) {
    for (GameObject* child : std::vector(object.children_)) {
        if (child->activeSelf_) Deactivate(*child);
    }
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        // Routines stop even for a component that is disabled or was never enabled.
        routines_.StopAllOf(c);
        // The transform keeps its flag, so that Activate does not send it OnEnable.
        if (c->enableSent_ && c != object.transform_) {
            c->enableSent_ = false;
            Invoke(*c, "OnDisable", [&] { c->OnDisable(); });
        }
    }
}

void Scene::SetObjectActive(GameObject& object, bool active) {
    if (object.activeSelf_ == active) return;
    bool was = object.ActiveInHierarchy();
    object.activeSelf_ = active;
    ++version_;
    MarkLayoutDirty(object);
    bool now = object.ActiveInHierarchy();
    // Under an inactive ancestor only the object's own flag changes; Activate reads it when the
    // ancestor comes on.
    if (was == now) return;
    if (now) {
        Activate(object);
    } else {
        Deactivate(object);
    }
}

void Scene::SetComponentEnabled(Component& component, bool enabled) {
    if (component.enabled_ == enabled) return;
    component.enabled_ = enabled;
    ++version_;
    GameObject* object = component.gameObject_;
    if (object) MarkLayoutDirty(*object);
    // On an inactive object only the flag changes, and Activate sends OnEnable later if it is
    // still set.
    if (!object || !object->ActiveInHierarchy() || component.pendingDestroy_) return;
    if (enabled && !component.enableSent_) {
        if (!component.awoken_) {
            component.awoken_ = true;
            Invoke(component, "Awake", [&] { component.Awake(); });
        }
        component.enableSent_ = true;
        Invoke(component, "OnEnable", [&] { component.OnEnable(); });
    } else if (!enabled && component.enableSent_) {
        component.enableSent_ = false;
        Invoke(component, "OnDisable", [&] { component.OnDisable(); });
    }
}

void Scene::NotifyChildrenChanged(GameObject* parent) {
    // A parent on its way out is not told about children leaving it.
    if (!parent || parent->IsPendingDestroy()) return;
    for (size_t i = 0; i < parent->components_.size(); ++i) {
        Component* c = parent->components_[i].get();
        if (c->awoken_ && c->IsActiveAndEnabled()) {
            Invoke(*c, "OnTransformChildrenChanged", [&] { c->OnTransformChildrenChanged(); });
        }
    }
}

void Scene::Reparent(GameObject& object, GameObject* parent, bool worldPositionStays, bool notify) {
    // Setting the same parent again does nothing, so the order among siblings is kept.
    if (parent == object.parent_) return;
    // A loop in the parent links would leave the walks up to the root without an end.
    if (parent && parent->IsChildOf(&object)) {
        Log::Warning("[Scene] Cannot make " + object.name_ + " a child of its own descendant " + parent->name_);
        return;
    }
    if (parent && parent->scene_ != this) {
        Log::Warning("[Scene] Cannot parent " + object.name_ + " into another scene");
        return;
    }
    RectTransform& t = object.Transform();
    // World placement is derived from the parent chain, so it must be read before the links
    // change.
    Vector3 position = t.Position();
    Quaternion rotation = t.Rotation();
    Vector3 scale = t.LossyScale();
    bool was = object.ActiveInHierarchy();

    GameObject* oldParent = object.parent_;
    auto& oldSiblings = SiblingsOf(object);
    std::erase(oldSiblings, &object);
    object.parent_ = parent;
    // The object becomes the last of its new siblings.
    SiblingsOf(object).push_back(&object);
    ++version_;
    MarkLayoutDirty(object);
    if (oldParent) MarkLayoutDirty(*oldParent);

    if (worldPositionStays) {
        Vector3 parentScale = parent ? parent->Transform().LossyScale() : Vector3::One();
        // The local scale is the world scale divided by the parent's: 2 under a parent of 4 gives
        // 0.5. A parent scale of zero cannot be divided out, so the world value is stored as it
        // is.
        auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
        t.SetLocalScale({safeDiv(scale.x, parentScale.x), safeDiv(scale.y, parentScale.y), safeDiv(scale.z, parentScale.z)});
        t.SetRotation(rotation);
        t.SetPosition(position);
    }
    bool now = object.ActiveInHierarchy();
    // Callbacks are sent only when the move changes whether the object is active, and after the
    // new placement is set.
    if (was && !now) Deactivate(object);
    if (!was && now) Activate(object);
    if (notify) {
        NotifyChildrenChanged(oldParent);
        NotifyChildrenChanged(parent);
    }
}

GameObject* Scene::CloneTree(const GameObject& original, GameObject* parent, ReferenceRemap& remap,
                             std::vector<Component*>& cloned) {
    auto object = std::make_unique<GameObject>(*this, original.name_);
    GameObject* copy = object.get();
    objects_.push_back(std::move(object));
    copy->activeSelf_ = original.activeSelf_;
    copy->parent_ = parent;
    // Linked directly instead of through Reparent, so no callbacks or placement changes happen
    // while the tree is half built.
    if (parent) {
        parent->children_.push_back(copy);
    } else {
        roots_.push_back(copy);
    }
    // Objects and components are both recorded, since references may point to either.
    remap.Add(&original, copy);
    for (const auto& c : original.components_) {
        std::unique_ptr<Component> component = c->Clone();
        if (!component) {
            Log::Warning("[Scene] " + c->TypeName() + " on " + original.name_ + " cannot be cloned; the copy has none");
            continue;
        }
        remap.Add(c.get(), component.get());
        Component* raw = component.get();
        AddComponent(*copy, std::move(component), false);
        if (c.get() == original.transform_) {
            copy->transform_ = static_cast<RectTransform*>(raw);
            // As in CreateObject, the transform counts as having had its callbacks.
            raw->awoken_ = raw->enableSent_ = raw->started_ = true;
        } else {
            cloned.push_back(raw);
        }
    }
    for (GameObject* child : original.children_) CloneTree(*child, copy, remap, cloned);
    return copy;
}

GameObject* Scene::Instantiate(const GameObject& original, GameObject* parent, bool worldPositionStays) {
    ReferenceRemap remap;
    std::vector<Component*> cloned;
    // Built as a root even when a parent is given. Otherwise copying an object into its own
    // subtree would add the copy to the children still being walked.
    GameObject* copy = CloneTree(original, nullptr, remap, cloned);
    copy->name_ = original.name_ + "(Clone)";
    // Needs the complete map, because a reference may point to an object that was copied later
    // than its holder.
    for (Component* c : cloned) c->RemapReferences(remap);
    ++version_;
    if (parent) {
        // Built inactive at the root, so the subtree wakes once, after it is in place.
        bool active = copy->activeSelf_;
        // Set directly, without callbacks. Reparent then sees an inactive object both before and
        // after the move and does not wake it.
        copy->activeSelf_ = false;
        if (worldPositionStays) {
            Reparent(*copy, parent, false, false);
            copy->Transform().SetLocalScale(Vector3::One());
            // World placement is taken from the original; the copy has only been a root so far,
            // where its anchors refer to a zero rectangle.
            Vector3 s = original.Transform().LossyScale();
            Vector3 ps = parent->Transform().LossyScale();
            auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
            copy->Transform().SetLocalScale({safeDiv(s.x, ps.x), safeDiv(s.y, ps.y), safeDiv(s.z, ps.z)});
            copy->Transform().SetRotation(original.Transform().Rotation());
            copy->Transform().SetPosition(original.Transform().Position());
        } else {
            Reparent(*copy, parent, false, false);
        }
        copy->activeSelf_ = active;
        if (copy->ActiveInHierarchy()) Activate(*copy);
        // Sent after the copy is awake, which is why both Reparent calls above suppress their own
        // notice.
        NotifyChildrenChanged(parent);
    } else if (copy->ActiveInHierarchy()) {
        Activate(*copy);
    }
    return copy;
}

// Only queues the object: it stays in the tree, and its memory stays valid, until ProcessDestroys.
// The flag keeps a second call from queueing it again.
void Scene::Destroy(GameObject* object) {
    if (!object || !object->IsAlive() || object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    pendingObjects_.push_back(object);
    ++version_;
    MarkLayoutDirty(*object);
}

void Scene::Destroy(Component* component) {
    if (!component || !component->IsAlive() || component->pendingDestroy_) return;
    // Other code reaches the transform through the object without checking for null, so it cannot
    // be removed alone.
    if (component->gameObject_ && component == component->gameObject_->transform_) {
        Log::Warning("[Scene] A rectangle transform goes only with its object");
        return;
    }
    component->pendingDestroy_ = true;
    pendingComponents_.push_back(component);
    ++version_;
    if (component->gameObject_) MarkLayoutDirty(*component->gameObject_);
}

void Scene::DestroySubtree(GameObject& object) {
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    // Recorded before detaching, which can change the answer: an object switched on under an
    // inactive parent would count as active once it is a root.
    std::vector<bool> wasActive;
    for (GameObject* o : subtree) wasActive.push_back(o->ActiveInHierarchy());

    GameObject* parent = object.parent_;
    // Detached first, so that the parent's callback already sees its children without this object.
    std::erase(SiblingsOf(object), &object);
    object.parent_ = nullptr;
    ++version_;
    if (parent) MarkLayoutDirty(*parent);
    NotifyChildrenChanged(parent);

    // All callbacks of the subtree run before anything in it is marked destroyed, so references
    // between its objects still resolve inside OnDisable and OnDestroy.
    for (size_t i = 0; i < subtree.size(); ++i) {
        GameObject* o = subtree[i];
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            routines_.StopAllOf(c);
            if (wasActive[i] && c->enableSent_ && c != o->transform_) {
                c->enableSent_ = false;
                Invoke(*c, "OnDisable", [&] { c->OnDisable(); });
            }
        }
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            // A component that never woke gets no OnDestroy either.
            if (c->awoken_ && c != o->transform_) Invoke(*c, "OnDestroy", [&] { c->OnDestroy(); });
        }
    }
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            c->MarkDestroyed();
            std::erase(components_, c.get());
        }
        o->MarkDestroyed();
        // The layout list holds plain pointers, so the entry must go before the object is freed.
        UnmarkLayout(*o);
    }
    // The objects, with the components they own, are freed here, after every list that points to
    // them has let go.
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& p) {
        return std::find(subtree.begin(), subtree.end(), p.get()) != subtree.end();
    });
}

void Scene::ProcessDestroys() {
    // Callbacks may queue further destroys. Each round takes the queues out before walking them,
    // and the loop ends when both stay empty.
    while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
        auto components = std::exchange(pendingComponents_, {});
        for (const Ref<Component>& ref : components) {
            Component* c = ref.Get();
            // Empty when the component already went with its object in an earlier round.
            if (!c) continue;
            GameObject* o = c->gameObject_;
            routines_.StopAllOf(c);
            if (c->enableSent_) {
                c->enableSent_ = false;
                Invoke(*c, "OnDisable", [&] { c->OnDisable(); });
            }
            if (c->awoken_) Invoke(*c, "OnDestroy", [&] { c->OnDestroy(); });
            // Marked before the memory goes, so that references read as missing. The last erase
            // frees the component, so it must not be used after that.
            c->MarkDestroyed();
            std::erase(components_, c);
            std::erase_if(o->components_, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
            ++version_;
            MarkLayoutDirty(*o);
        }
        auto objects = std::exchange(pendingObjects_, {});
        for (const Ref<GameObject>& ref : objects) {
            if (GameObject* o = ref.Get()) DestroySubtree(*o);  // none: it went with an ancestor
        }
    }
}

void Scene::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // UnloadNonPersistent looks at the flag on roots only, so on a child it would have no effect.
    if (object->parent_) {
        Log::Warning("[Scene] DontDestroyOnLoad only works for root objects: " + object->name_);
        return;
    }
    object->persistent_ = true;
}

void Scene::UnloadNonPersistent() {
    for (GameObject* root : std::vector(roots_)) {
        if (!root->persistent_) Destroy(root);
    }
    ProcessDestroys();
}

// Searches in creation order and returns the first match, so with duplicate names the oldest
// active object wins.
GameObject* Scene::Find(std::string_view name) const {
    for (const auto& o : objects_) {
        if (o->name_ == name && o->ActiveInHierarchy() && !o->IsPendingDestroy()) return o.get();
    }
    return nullptr;
}

void Scene::RunPendingStarts() {
    // Components added by a Start call are not in the copy and get theirs in the next run.
    auto snapshot = components_;
    for (Component* c : snapshot) {
        // A disabled or inactive component is passed over without being marked, so its Start comes
        // once it is enabled.
        if (!c->IsAlive() || c->started_ || !c->awoken_ || c->pendingDestroy_ || !c->IsActiveAndEnabled()) continue;
        c->started_ = true;
        Invoke(*c, "Start", [&] { c->Start(); });
    }
}

void Scene::RunUpdates() {
    auto snapshot = components_;
    for (Component* c : snapshot) {
        // Requiring started_ means that no component sees Update before its Start.
        if (!c->IsAlive() || !c->started_ || c->pendingDestroy_ || !c->IsActiveAndEnabled()) continue;
        // The transform is marked as started at creation and would otherwise pass the check above.
        if (c == &c->gameObject_->Transform()) continue;
        Invoke(*c, "Update", [&] { c->Update(); });
    }
}

void Scene::RunRoutines() { routines_.ResumeDue(FrameClock::Current()); }

void Scene::SendApplicationFocus(bool focused) {
    for (Component* c : std::vector(components_)) {
        if (c->IsAlive() && c->awoken_ && c->IsActiveAndEnabled()) {
            Invoke(*c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
        }
    }
}

void Scene::SendApplicationPause(bool paused) {
    for (Component* c : std::vector(components_)) {
        if (c->IsAlive() && c->awoken_ && c->IsActiveAndEnabled()) {
            Invoke(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
        }
    }
}

void Scene::SendApplicationQuit() {
    for (Component* c : std::vector(components_)) {
        // Unlike focus and pause, quitting also reaches components that are disabled or on
        // inactive objects, provided they have woken.
        if (c->IsAlive() && c->awoken_) Invoke(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    }
}

// An object is in the list exactly while its marks are non-zero, so it is listed once however many
// changes it collects. The stored slot lets UnmarkLayout find it without a search.
void Scene::MarkLayoutDirty(GameObject& object, LayoutChange change) {
    if (!object.layoutMarks_) {
        object.layoutMarkSlot_ = layoutMarked_.size();
        layoutMarked_.push_back(&object);
    }
    object.layoutMarks_ |= static_cast<uint8_t>(change);
}

void Scene::UnmarkLayout(GameObject& object) {
    if (!object.layoutMarks_) return;
    // The last mark takes the gone one's slot: the pass does not depend on the marks' order.
    GameObject* last = layoutMarked_.back();
    // With A, B, C listed, removing A moves C into slot 0 and leaves C, B. If the object is itself
    // the last, it is written over itself and then dropped.
    layoutMarked_[object.layoutMarkSlot_] = last;
    last->layoutMarkSlot_ = object.layoutMarkSlot_;
    layoutMarked_.pop_back();
    object.layoutMarks_ = 0;
}

std::vector<Scene::LayoutMark> Scene::TakeLayoutMarks() {
    std::vector<LayoutMark> marks;
    marks.reserve(layoutMarked_.size());
    for (GameObject* o : layoutMarked_) {
        marks.push_back({o, o->layoutMarks_});
        // Cleared here, so that a change made while the caller works through the result is listed
        // anew.
        o->layoutMarks_ = 0;
    }
    layoutMarked_.clear();
    return marks;
}

void Scene::AddContextHooks(std::function<void()> enter, std::function<void()> leave) {
    contextHooks_.emplace_back(std::move(enter), std::move(leave));
}

// Saves the active scene and dispatcher, then installs this scene's own. There is one place for
// the saved values, so each call needs its LeaveContext before the same scene is entered again.
void Scene::EnterContext() {
    savedActive_ = Active();
    SetActive(this);
    savedDispatcherContext_ = &kelvo_ai::MainThreadDispatcher::Current();
    if (dispatcherContext_) kelvo_ai::MainThreadDispatcher::SetCurrent(dispatcherContext_);
    for (auto& hook : contextHooks_) {
        if (hook.first) hook.first();
    }
}

// Undoes EnterContext in reverse: the hooks run last to first while this scene is still active,
// and then the saved values return.
void Scene::LeaveContext() {
    for (auto it = contextHooks_.rbegin(); it != contextHooks_.rend(); ++it) {
        if (it->second) it->second();
    }
    // Uses the same condition as EnterContext, so the scene's dispatcher must not be set or
    // cleared between the two calls.
    if (dispatcherContext_) kelvo_ai::MainThreadDispatcher::SetCurrent(savedDispatcherContext_);
    SetActive(savedActive_);
}

}  // namespace kelvo::platform::host
