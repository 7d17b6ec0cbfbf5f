// Timed routines as C++20 coroutines: a function returning Routine that co_awaits WaitForNextFrame,
// WaitForSeconds (the scaled frame clock), WaitForSecondsRealtime, WaitUntil or a nested Routine.
// A component starts one (its first step runs at once) and the host resumes it once per frame.
// A routine outlives the call that made it: take parameters by value (a reference to a temporary dangles).
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace kelvo::platform::host {

struct ObjectLife;
class Component;

struct WaitForNextFrame {};
struct WaitForSeconds {
    double seconds;
};
struct WaitForSecondsRealtime {
    double seconds;
};
// Resumes in the first later frame in which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
};

struct RoutineState;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        RoutineState* state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const noexcept;
        void await_resume() const noexcept {}
    };
    struct NestedAwaiter;

    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) const noexcept;
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        WaitAwaiter await_transform(WaitForNextFrame);
        WaitAwaiter await_transform(WaitForSeconds wait);
        WaitAwaiter await_transform(WaitForSecondsRealtime wait);
        WaitAwaiter await_transform(WaitUntil wait);
        NestedAwaiter await_transform(Routine&& child);
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle GetHandle() const { return handle_; }

private:
    Handle handle_;
};

struct Routine::NestedAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.Valid(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
};

// What the scheduler keeps of one started routine (and the routines it awaits).
struct RoutineState {
    enum class Wait { None, Frame, Seconds, Realtime, Until };

    uint64_t id = 0;
    Routine root;
    std::coroutine_handle<> leaf;  // the innermost routine, where the next resumption continues
    Wait wait = Wait::None;
    int64_t waitFrame = 0;
    double until = 0;
    std::function<bool()> condition;
    bool finished = false;
    bool failed = false;
    bool stopped = false;
    int running = 0;
    Component* owner = nullptr;
    std::shared_ptr<ObjectLife> ownerLife;
    std::string ownerName;

    bool Done() const { return finished || failed || stopped; }
};

// A started routine, as its starter sees it. Empty when nothing started.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    // Still running: neither finished nor stopped.
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    std::shared_ptr<RoutineState> State() const { return state_.lock(); }
    bool operator==(const RoutineHandle& other) const { return State() == other.State(); }

private:
    std::weak_ptr<RoutineState> state_;
};

}  // namespace kelvo::platform::host
