// One world of scene objects: it makes, clones and destroys them, delivers the component callbacks in the
// engine's order, keeps the timed routines, and carries the process-wide context (main-thread queue and
// the hooks of other layers) that the host switches in while it ticks this scene.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/game_object.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/host/ref.h"
#include "platform/host/routine_scheduler.h"

namespace kelvo::platform::host {

class Component;

class Scene {
public:
    explicit Scene(std::string name = "Scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }

    // A new active object with a rectangle transform, under the parent (local placement) or at the root.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // A copy of the original's subtree (names, active flags, placements, cloneable components), whose
    // references into the subtree point into the copy. The copy's root is named "<name>(Clone)".
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr, bool worldPositionStays = false);
    // Deferred to the end of the frame's update phase; the object is skipped by drawing and taps at once.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Runs the deferred destructions now (the host does this once per frame).
    void ProcessDestroys();

    // A root object (and its subtree) that survives UnloadNonPersistent.
    void DontDestroyOnLoad(GameObject* object);
    // What loading another scene does: every root object that is not persistent is destroyed.
    void UnloadNonPersistent();
    // Destroys every object now, persistent ones too (closing the scene).
    void DestroyAll();

    const std::vector<GameObject*>& RootObjects() const { return roots_; }
    // The first object active in the hierarchy with that name, in creation order.
    GameObject* Find(std::string_view name) const;
    template <class T>
    T* FindFirstObjectByType(bool includeInactive = false) const {
        for (const auto& o : objects_) {
            if (o->IsPendingDestroy() || (!includeInactive && !o->ActiveInHierarchy())) continue;
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsByType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : objects_) {
            if (o->IsPendingDestroy() || (!includeInactive && !o->ActiveInHierarchy())) continue;
            for (T* t : o->GetComponents<T>()) out.push_back(t);
        }
        return out;
    }
    size_t ObjectCount() const { return objects_.size(); }

    RoutineScheduler& Routines() { return routines_; }

    // Frame steps, in the order the host runs them.
    void RunPendingStarts();
    void RunUpdates();
    void RunRoutines();
    void SendApplicationFocus(bool focused);
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    // Process-wide state of this scene: its main-thread queue (none: the process's) and the enter and
    // leave hooks of other layers' contexts, run while the host ticks it or a test switches to it.
    void SetDispatcherContext(kelvo_ai::MainThreadDispatcher::Context* context) { dispatcherContext_ = context; }
    kelvo_ai::MainThreadDispatcher::Context* DispatcherContext() const { return dispatcherContext_; }
    void AddContextHooks(std::function<void()> enter, std::function<void()> leave);
    void EnterContext();
    void LeaveContext();

    // The scene being ticked, else the one made active last (the first made, by default).
    static Scene* Active();
    static void SetActive(Scene* scene);

    // Bumps at every change of the hierarchy, the active flags or the components (for caches).
    uint64_t Version() const { return version_; }

    // The objects whose layout input changed since the layout pass last took them: the hierarchy, the
    // active flags and the components mark here, and so do the setters of placements, texts and layout
    // settings. The pass lays out only what these reach.
    struct LayoutMark {
        GameObject* object;
        uint8_t changes;  // LayoutChange bits
    };
    void MarkLayoutDirty(GameObject& object, LayoutChange change = LayoutChange::Self);
    std::vector<LayoutMark> TakeLayoutMarks();
    bool HasLayoutMarks() const { return !layoutMarked_.empty(); }

    // Calls a component callback, logging what it raises: nothing escapes into the frame loop.
    template <class F>
    static void Invoke(Component& component, const char* callback, F&& f);

private:
    friend class GameObject;
    friend class Component;

    void AddComponent(GameObject& object, std::unique_ptr<Component> component, bool deliverCallbacks);
    void SetObjectActive(GameObject& object, bool active);
    void SetComponentEnabled(Component& component, bool enabled);
    void Reparent(GameObject& object, GameObject* parent, bool worldPositionStays, bool notify = true);
    void Activate(GameObject& object);
    void Deactivate(GameObject& object);
    void NotifyChildrenChanged(GameObject* parent);
    void DestroySubtree(GameObject& object);
    void UnmarkLayout(GameObject& object);
    GameObject* CloneTree(const GameObject& original, GameObject* parent, ReferenceRemap& remap,
                          std::vector<Component*>& cloned);
    std::vector<GameObject*>& SiblingsOf(GameObject& object);

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;  // registration order: the order of starts and updates
    // Weak, since a pending object may go with an ancestor first.
    std::vector<Ref<GameObject>> pendingObjects_;
    std::vector<Ref<Component>> pendingComponents_;
    RoutineScheduler routines_;
    kelvo_ai::MainThreadDispatcher::Context* dispatcherContext_ = nullptr;
    kelvo_ai::MainThreadDispatcher::Context* savedDispatcherContext_ = nullptr;
    Scene* savedActive_ = nullptr;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> contextHooks_;
    uint64_t version_ = 0;
    std::vector<GameObject*> layoutMarked_;
};

}  // namespace kelvo::platform::host

#include "platform/core/log.h"
#include "platform/host/component.h"

namespace kelvo::platform::host {
template <class F>
void Scene::Invoke(Component& component, const char* callback, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Write(LogType::Exception, e.what(),
                   "at " + component.TypeName() + "." + callback + " (" + component.Name() + ")");
    } catch (...) {
        Log::Write(LogType::Exception, "unknown error",
                   "at " + component.TypeName() + "." + callback + " (" + component.Name() + ")");
    }
}
}  // namespace kelvo::platform::host
