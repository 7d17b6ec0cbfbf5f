// A behaviour attached to a scene object: an enabled flag, the host's callbacks (wake, enable, start,
// update, disable, destroy, children changed, application focus, pause and quit) and timed routines.
#pragma once

#include <memory>
#include <string>

#include "platform/host/game_object.h"
#include "platform/host/object.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"

namespace kelvo::platform::host {

class GameObject;
class RectTransform;
class Scene;

class Component : public Object {
public:
    Component() = default;
    // A copy (a clone from a template) belongs to no object yet and has seen no callback.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject* GetGameObject() const { return gameObject_; }
    RectTransform* Transform() const;
    Scene& GetScene() const;
    const std::string& Name() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;

    // Runs the routine's first step now, the rest resumed by the host each frame. A routine cannot start
    // on an inactive object (warning, empty handle). Deactivating or destroying the object stops it.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;

    // Tells the scene's layout pass that this object needs laying out again (nothing before it is attached).
    void MarkLayoutDirty(LayoutChange change = LayoutChange::Self) const;

    // For clones of templates: a component that can be copied answers its copy (see Cloneable).
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    // Points the copy's references to objects inside the template at their copies.
    virtual void RemapReferences(const ReferenceRemap&) {}

    // The type's readable name, for log lines.
    std::string TypeName() const;

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Called at every single re-parenting into or out of this object (not at activation).
    virtual void OnTransformChildrenChanged() {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Scene;
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableSent_ = false;  // OnEnable was the last of OnEnable / OnDisable delivered
    bool pendingDestroy_ = false;
};

// Gives a component a Clone that copies it (templates of rows and similar scene content).
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
}  // namespace kelvo::platform::host
