// A handle whose owner decides when the thing it stands for ends (a bus subscription, a registration).
// Disposing is explicit: dropping the handle without Dispose leaves the thing alive, as the platform does.
#pragma once

namespace kelvo::platform {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

}  // namespace kelvo::platform
