// A weak reference to a scene object or component: reads as missing once the host has destroyed its
// target, the way scene references behave in an engine. Components keep their scene references in these.
#pragma once

#include <map>
#include <memory>
#include <type_traits>

#include "platform/host/object.h"

namespace kelvo::platform::host {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target), life_(target ? target->Life() : nullptr) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return target_ && life_->alive ? target_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() { *this = Ref(); }

private:
    T* target_ = nullptr;
    std::shared_ptr<ObjectLife> life_;
};

// Maps the objects of a cloned template to their copies, so that a clone's references into its own
// subtree point into the copy (references outside the template stay as they are).
class ReferenceRemap {
public:
    void Add(const Object* original, Object* copy) { map_[original] = copy; }

    template <class T>
    void Remap(Ref<T>& ref) const {
        if (T* target = ref.Get()) {
            auto it = map_.find(target);
            if (it != map_.end()) ref = Ref<T>(dynamic_cast<T*>(it->second));
        }
    }
    template <class T>
    void Remap(T*& pointer) const {
        if (!pointer) return;
        auto it = map_.find(pointer);
        if (it != map_.end()) pointer = dynamic_cast<T*>(it->second);
    }

private:
    std::map<const Object*, Object*> map_;
};

}  // namespace kelvo::platform::host
