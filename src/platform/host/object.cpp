// Instance ids and lifetimes.
#include "platform/host/object.h"

#include <atomic>

namespace kelvo::platform::host {

namespace {
// Numbers objects from an atomic counter and marks the shared life record dead on destruction,
// where remaining holders can still read it.
std::atomic<int> nextInstanceId{1};
}

Object::Object() : instanceId_(nextInstanceId.fetch_add(1)), life_(std::make_shared<ObjectLife>()) {}

Object::Object(const Object&) : Object() {}

Object::~Object() { life_->alive = false; }

}  // namespace kelvo::platform::host
