// Coroutine plumbing of timed routines and their scheduler.
#include "platform/host/routine.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "platform/core/log.h"
#include "platform/host/component.h"
#include "platform/host/frame_clock.h"
#include "platform/host/routine_scheduler.h"

namespace kelvo::platform::host {

// Runs coroutines in steps, one state record per started routine. Start moves the routine into
// that record and runs it to its first wait; each co_await notes what it waits for and which
// coroutine to continue, and ResumeDue checks these notes to resume what is due. A nested routine
// shares its parent's record and hands control back through its continuation. Ending only sets a
// flag while a step is on the stack; the coroutine frames are destroyed once that step has
// returned.
Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// Records the innermost coroutine, which may be a nested one, and the current frame. ResumeDue
// wants a higher frame number, so a wait begun in frame 10 ends in frame 11 at the earliest.
void Routine::WaitAwaiter::await_suspend(std::coroutine_handle<> h) const noexcept {
    state->leaf = h;
    state->waitFrame = FrameClock::Current().FrameCount();
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) const noexcept {
    promise_type& p = h.promise();
    // A finished child passes control straight to its parent within the same step. After a failure
    // the parent must not go on as if the child had completed, so control returns to Resume
    // instead.
    if (p.continuation && p.state && !p.state->failed) return p.continuation;
    if (p.state && !p.continuation) p.state->finished = true;
    return std::noop_coroutine();
}

// Called inside the handler for the escaped exception, so the bare throw raises it again to get at
// its message. The failed flag is set before the final suspension, where FinalAwaiter reads it.
void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string where = state ? state->ownerName : std::string();
    Log::Write(LogType::Exception, what, "in a timed routine of " + where);
    if (state) state->failed = true;
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForNextFrame) {
    state->wait = RoutineState::Wait::Frame;
    return {state};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds wait) {
    state->wait = RoutineState::Wait::Seconds;
    // The deadline is absolute: a wait of 1.5 seconds begun at time 2.0 is due at 3.5.
    state->until = FrameClock::Current().Time() + wait.seconds;
    return {state};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait) {
    state->wait = RoutineState::Wait::Realtime;
    state->until = FrameClock::Current().UnscaledTime() + wait.seconds;
    return {state};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUntil wait) {
    state->wait = RoutineState::Wait::Until;
    state->condition = std::move(wait.condition);
    return {state};
}

// The awaiter owns the child and lives in the parent's frame, so destroying the root frame also
// destroys the nested ones.
Routine::NestedAwaiter Routine::promise_type::await_transform(Routine&& child) {
    return NestedAwaiter{std::move(child)};
}

// Starts the child at once, without waiting for a frame. It needs the shared state first, because
// its own waits write there.
std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    auto& childPromise = child.GetHandle().promise();
    childPromise.state = parent.promise().state;
    childPromise.continuation = parent;
    return child.GetHandle();
}

// The handle holds only a weak reference, so a record already released reads as not running.
bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->Done();
}

// ---- scheduler ----

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    if (!routine.Valid()) return {};
    auto state = std::make_shared<RoutineState>();
    state->id = nextId_++;
    state->owner = owner;
    if (owner) {
        state->ownerLife = owner->Life();
        // Kept as text, so that errors can still be logged after the owner is gone.
        state->ownerName = owner->TypeName() + " (" + owner->Name() + ")";
    }
    state->root = std::move(routine);
    // The promise holds a plain pointer; it stays valid because the record owns the frame.
    state->root.GetHandle().promise().state = state.get();
    state->leaf = state->root.GetHandle();
    // Amortised: ended routines leave the lists even when no frame runs.
    if (routines_.size() >= 2 * prunedSize_ + 16) Prune();
    // Listed before the first step, so that a StopAllOf called from within that step finds the
    // routine.
    routines_.push_back(state);
    byOwner_[owner].push_back(state);
    Resume(state);
    if (state->Done()) return {};
    return RoutineHandle(state);
}

// Clears the old wait before resuming, because the step writes the next one. The running count
// tells StopState that the frames are in use, and the last line releases them if the routine ended
// meanwhile.
void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    state->wait = RoutineState::Wait::None;
    state->condition = nullptr;
    ++state->running;
    state->leaf.resume();
    --state->running;
    if (state->running == 0 && state->Done()) StopState(*state);
}

void RoutineScheduler::StopState(RoutineState& state) {
    state.stopped = state.stopped || !state.finished;
    if (state.running > 0) return;  // the frames unwind once the routine's own step returns
    // The leaf points into the frames that the next line destroys.
    state.leaf = {};
    state.root = Routine();
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    auto state = handle.State();
    if (!state || state->Done()) return;
    state->stopped = true;
    StopState(*state);
}

// The owner serves only as a lookup key and is not dereferenced. Null selects the routines started
// without an owner.
void RoutineScheduler::StopAllOf(const Component* owner) {
    auto found = byOwner_.find(owner);
    if (found == byOwner_.end()) return;
    // Taken out first: stopping unwinds frames, which may start routines of their own.
    std::vector<std::shared_ptr<RoutineState>> owned = std::move(found->second);
    byOwner_.erase(found);
    for (auto& state : owned) {
        if (!state->Done()) {
            state->stopped = true;
            StopState(*state);
        }
    }
}

void RoutineScheduler::StopAll() {
    for (auto& state : std::vector(routines_)) {
        if (!state->Done()) {
            state->stopped = true;
            StopState(*state);
        }
    }
    Prune();
}

void RoutineScheduler::ResumeDue(const FrameClock& clock) {
    // Routines started during this pass are not in the copy, so their second step waits for a
    // later pass.
    auto snapshot = routines_;
    for (auto& state : snapshot) {
        if (state->Done() || state->running > 0) continue;
        // Routines without an owner have no life record and skip this check.
        if (state->ownerLife && !state->ownerLife->alive) {
            state->stopped = true;
            StopState(*state);
            continue;
        }
        bool later = clock.FrameCount() > state->waitFrame;
        bool due = false;
        switch (state->wait) {
            case RoutineState::Wait::None:
            case RoutineState::Wait::Frame: due = later; break;
            // Even a wait of zero seconds takes one frame, because of the frame test.
            case RoutineState::Wait::Seconds: due = later && clock.Time() >= state->until; break;
            case RoutineState::Wait::Realtime: due = later && clock.UnscaledTime() >= state->until; break;
            case RoutineState::Wait::Until: {
                if (!later) break;
                try {
                    due = !state->condition || state->condition();
                } catch (const std::exception& e) {
                    Log::Write(LogType::Exception, e.what(), "in the wait condition of " + state->ownerName);
                    state->failed = true;
                    StopState(*state);
                }
                break;
            }
        }
        // The condition may have thrown or stopped its own routine, so the state is checked again.
        if (due && !state->Done()) Resume(state);
    }
    Prune();
}

// The main list keeps an ended routine until its step has returned; the owner index drops it at
// once.
void RoutineScheduler::Prune() {
    auto ended = [](const std::shared_ptr<RoutineState>& s) { return s->Done() && s->running == 0; };
    std::erase_if(routines_, ended);
    for (auto it = byOwner_.begin(); it != byOwner_.end();) {
        // Only what StopAllOf needs: an ended routine it would skip anyway.
        std::erase_if(it->second, [](const std::shared_ptr<RoutineState>& s) { return s->Done(); });
        it = it->second.empty() ? byOwner_.erase(it) : std::next(it);
    }
    // With 10 entries left here, the next prune by Start comes when it finds 36 or more.
    prunedSize_ = routines_.size();
}

size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                             [](const auto& s) { return !s->Done(); }));
}

}  // namespace kelvo::platform::host
