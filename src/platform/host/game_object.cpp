// Scene object hierarchy and lookups; lifecycle work is done by the Scene.
#include "platform/host/game_object.h"

#include <algorithm>

#include "platform/host/component.h"
#include "platform/host/rect_transform.h"
#include "platform/host/scene.h"

namespace kelvo::platform::host {

// Answers hierarchy questions by walking parent links up or child lists down, and hands
// activation, reparenting and component adding to the owning Scene. Sibling order is edited here
// directly, in the parent's child list or the scene's root list, and the scene's version and
// layout marks are updated along with it. Active, pending-destroy and persistent states are worked
// out from the ancestors at each query, so a change on a parent shows in its whole subtree at
// once.
GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->activeSelf_) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) { scene_->SetObjectActive(*this, active); }

bool GameObject::IsPendingDestroy() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (o->pendingDestroy_) return true;
    }
    return !IsAlive();
}

bool GameObject::IsPersistent() const {
    const GameObject* root = this;
    while (root->parent_) root = root->parent_;
    // Only the root's flag counts; one set on a child has no effect while it has a parent.
    return root->persistent_;
}

GameObject* GameObject::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    scene_->Reparent(*this, parent, worldPositionStays);
}

int GameObject::GetSiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    // An object missing from its list also reads 0, so 0 does not prove that it is the first
    // sibling.
    return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void GameObject::SetSiblingIndex(int index) {
    auto& siblings = scene_->SiblingsOf(*this);
    // Removed before the clamp, so the index counts places among the other siblings: with A, B, C,
    // moving A to 2 leaves B, C and inserts at the end, giving B, C, A.
    std::erase(siblings, this);
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
    ++scene_->version_;
    scene_->MarkLayoutDirty(*this, LayoutChange::Position);
}

// The size still counts this object, so it is one too high after the removal and the clamp brings
// it back.
void GameObject::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(scene_->SiblingsOf(*this).size())); }

void GameObject::SetAsFirstSibling() { SetSiblingIndex(0); }

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* child : current->children_) {
            // The first sibling with the name wins and the search never backs up: if two children
            // are called "a" and only the second holds "b", "a/b" is not found.
            if (child->name_ == name) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // An empty path never leaves this object and gives null, not the object itself.
    return current == this ? nullptr : const_cast<GameObject*>(current);
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (o == ancestor) return true;
    }
    return false;
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    scene_->AddComponent(*this, std::move(component), true);
    return raw;
}

}  // namespace kelvo::platform::host
