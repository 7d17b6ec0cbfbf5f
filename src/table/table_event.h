// A multicast event of the table's plain objects (the view model's change events, the adapter's commands,
// the prediction manager's reconciliation): handlers added and removed by handle and called in the order
// they were added, from a copy, so a handler may add or remove handlers. What a handler raises reaches the
// one who raised the event.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace kelvo_ui::GameTable {

template <class... Args>
class TableEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns a handle for Remove; an empty handler is not added (handle 0).
    int Add(Handler handler) {
        if (!handler) return 0;
        handlers_.emplace_back(++lastHandle_, std::move(handler));
        return lastHandle_;
    }
    void Remove(int handle) {
        std::erase_if(handlers_, [handle](const auto& entry) { return entry.first == handle; });
    }
    size_t Count() const { return handlers_.size(); }

    // With no handler, nothing happens.
    void Raise(Args... args) const {
        if (handlers_.empty()) return;
        const auto snapshot = handlers_;
        for (const auto& entry : snapshot) entry.second(args...);
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int lastHandle_ = 0;
};

}  // namespace kelvo_ui::GameTable
