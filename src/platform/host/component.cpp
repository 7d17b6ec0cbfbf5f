// Component state and routine starts.
#include "platform/host/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/core/log.h"
#include "platform/host/rect_transform.h"
#include "platform/host/scene.h"

namespace kelvo::platform::host {

// Routes a component's requests through the object it is attached to and on to that object's
// scene, which handles enabling, layout marks and routines. While gameObject_ is null most calls
// do nothing or return a fallback, but GetScene needs an attached component. Copying carries over
// only the enabled flag here, so a clone starts detached.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

RectTransform* Component::Transform() const { return gameObject_ ? &gameObject_->Transform() : nullptr; }

Scene& Component::GetScene() const { return gameObject_->GetScene(); }

const std::string& Component::Name() const {
    static const std::string none;
    return gameObject_ ? gameObject_->Name() : none;
}

void Component::SetEnabled(bool enabled) {
    if (gameObject_) {
        gameObject_->GetScene().SetComponentEnabled(*this, enabled);
    } else {
        // With no scene to go through yet, the flag is simply stored.
        enabled_ = enabled;
    }
}

void Component::MarkLayoutDirty(LayoutChange change) const {
    if (gameObject_) gameObject_->GetScene().MarkLayoutDirty(*gameObject_, change);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && gameObject_ && !pendingDestroy_ && IsAlive() && gameObject_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // The component's own enabled flag is not tested, so a disabled component on an active object
    // can still start routines.
    if (!gameObject_ || !gameObject_->ActiveInHierarchy() || !IsAlive()) {
        Log::Warning("Coroutine couldn't be started because the the game object '" + Name() + "' is inactive!");
        return {};
    }
    // Passing this as the owner is what lets StopAllRoutines find the routine later.
    return gameObject_->GetScene().Routines().Start(std::move(routine), this);
}

void Component::StopRoutine(const RoutineHandle& handle) {
    if (gameObject_) gameObject_->GetScene().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (gameObject_) gameObject_->GetScene().Routines().StopAllOf(this);
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, so it is copied into a string and then
    // freed; on failure the mangled name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // The last segment of the qualified name is what a log reader needs.
    size_t colon = name.rfind("::");
    // Skips both colons: "kelvo::platform::host::Camera" becomes "Camera".
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace kelvo::platform::host
