// The identity every scene object and component shares: an instance id and a lifetime that ends when the
// host destroys it, which weak references (Ref) read so that a destroyed object counts as missing.
#pragma once

#include <memory>

namespace kelvo::platform::host {

struct ObjectLife {
    bool alive = true;
};

class Object {
public:
    Object();
    // A copy is a new object: new id, own lifetime.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    int GetInstanceID() const { return instanceId_; }
    bool IsAlive() const { return life_->alive; }
    const std::shared_ptr<ObjectLife>& Life() const { return life_; }

protected:
    void MarkDestroyed() { life_->alive = false; }

private:
    int instanceId_;
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace kelvo::platform::host
