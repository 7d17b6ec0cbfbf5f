// A parameterless event of the message services (the locale changed, the notice queue ran empty): handlers
// run in the order they were added, from a copy, so a handler may add or remove handlers while it runs.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kelvo_ui {

class ParameterlessEvent {
public:
    using Handler = std::function<void()>;

    // Returns a handle for Remove. An empty handler is kept (and skipped when raised).
    int Add(Handler handler) {
        const int handle = nextHandle_++;
        handlers_.emplace_back(handle, std::make_shared<Handler>(std::move(handler)));
        return handle;
    }
    void Remove(int handle) {
        std::erase_if(handlers_, [handle](const auto& entry) { return entry.first == handle; });
    }
    void Raise() const {
        const auto snapshot = handlers_;
        for (const auto& [handle, handler] : snapshot) {
            if (*handler) (*handler)();
        }
    }
    size_t Count() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, std::shared_ptr<Handler>>> handlers_;
    int nextHandle_ = 1;
};

}  // namespace kelvo_ui
