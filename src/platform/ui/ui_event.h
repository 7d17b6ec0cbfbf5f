// An event of the interface toolkit (a button's click, a toggle's change...): listeners added and removed,
// invoked in order; a listener that raises is logged and the others still run.
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "platform/core/log.h"

namespace kelvo::platform::ui {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns a handle for RemoveListener.
    int AddListener(Listener listener) {
        if (!listener) return 0;
        listeners_.push_back({++lastHandle_, std::move(listener)});
        return lastHandle_;
    }
    void RemoveListener(int handle) {
        std::erase_if(listeners_, [&](const auto& l) { return l.first == handle; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        auto snapshot = listeners_;  // a listener may change the list
        for (auto& [handle, listener] : snapshot) {
            try {
                listener(args...);
            } catch (const std::exception& e) {
                Log::Write(LogType::Exception, e.what(), "in an interface event listener");
            } catch (...) {
                Log::Write(LogType::Exception, "unknown error", "in an interface event listener");
            }
        }
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int lastHandle_ = 0;
};

}  // namespace kelvo::platform::ui
