// Cancellation sources, tokens and registrations.
#include "platform/tasks/cancellation_token.h"

#include <vector>

namespace kelvo::platform {

// A source and its tokens share one state: a cancelled flag and the callbacks by id, under a
// mutex. Register adds a callback, Dispose removes it, and Cancel sets the flag and runs what is
// left. A registration refers to the state weakly, so it does not keep it alive.
void CancellationRegistration::Dispose() {
    if (id_ == 0) return;
    if (auto state = state_.lock()) {
        std::lock_guard lock(state->mutex);
        state->callbacks.erase(id_);
    }
    id_ = 0;
    state_.reset();
}

bool CancellationToken::IsCancellationRequested() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledException();
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!state_ || !callback) return {};
    {
        std::lock_guard lock(state_->mutex);
        // Checked and inserted under one lock, so a callback is either stored before Cancel
        // collects or run below, never missed.
        if (!state_->cancelled) {
            uint64_t id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return CancellationRegistration(state_, id);
        }
    }
    callback();
    return {};
}

bool CancellationTokenSource::IsCancellationRequested() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void CancellationTokenSource::Cancel() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        for (auto& [id, callback] : state_->callbacks) callbacks.push_back(std::move(callback));
        state_->callbacks.clear();
    }
    // Run after unlocking, so a callback may call Dispose or Register without deadlocking.
    for (auto& callback : callbacks) callback();
}

}  // namespace kelvo::platform
