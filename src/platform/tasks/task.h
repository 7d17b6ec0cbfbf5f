// Task<T>: an awaitable asynchronous result for C++20 coroutines, and TaskCompletionSource<T>, which
// completes one by hand. A coroutine returning Task<T> starts at once and runs until its first wait; every
// wait that does not complete at once resumes through the main-thread queue of the thread that awaited
// (the main thread), whatever thread completed the awaited task. The result lives in a shared state, so a
// task may outlive whoever awaited it (a raced task that ends later), and completing twice keeps the first.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/host/main_thread_dispatcher.h"
#include "platform/tasks/cancellation_token.h"

namespace kelvo::platform {

template <class T = void>
class Task;

namespace detail {

template <class T>
struct TaskValue {
    using type = T;
};
template <>
struct TaskValue<void> {
    using type = std::monostate;
};

template <class T>
class TaskState {
public:
    using Value = typename TaskValue<T>::type;

    bool IsCompleted() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    bool IsCanceled() const {
        std::lock_guard lock(mutex_);
        return done_ && canceled_;
    }
    bool IsFaulted() const {
        std::lock_guard lock(mutex_);
        return done_ && error_ && !canceled_;
    }
    std::exception_ptr Error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

    bool TrySetValue(Value value) {
        std::vector<std::function<void()>> continuations;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            done_ = true;
            value_.emplace(std::move(value));
            continuations.swap(continuations_);
        }
        for (auto& c : continuations) c();
        return true;
    }

    bool TrySetException(std::exception_ptr error) {
        bool canceled = false;
        try {
            std::rethrow_exception(error);
        } catch (const OperationCanceledException&) {
            canceled = true;
        } catch (...) {
        }
        std::vector<std::function<void()>> continuations;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            done_ = true;
            error_ = std::move(error);
            canceled_ = canceled;
            continuations.swap(continuations_);
        }
        for (auto& c : continuations) c();
        return true;
    }

    // Runs continuation at completion on the completing thread, or at once here when already complete.
    void OnCompleted(std::function<void()> continuation) {
        {
            std::lock_guard lock(mutex_);
            if (!done_) {
                continuations_.push_back(std::move(continuation));
                return;
            }
        }
        continuation();
    }

    // Once completed: the value, or the failure rethrown.
    const Value& Get() const {
        std::lock_guard lock(mutex_);
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

private:
    mutable std::mutex mutex_;
    bool done_ = false;
    bool canceled_ = false;
    std::optional<Value> value_;
    std::exception_ptr error_;
    std::vector<std::function<void()>> continuations_;
};

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    Task<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->TrySetException(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    template <class U>
    void return_value(U&& value) {
        this->state->TrySetValue(T(std::forward<U>(value)));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() { state->TrySetValue(std::monostate{}); }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using State = detail::TaskState<T>;

    Task() = default;  // no task: only assign to it
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool IsValid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_->IsCompleted(); }
    bool IsCanceled() const { return state_->IsCanceled(); }
    bool IsFaulted() const { return state_->IsFaulted(); }
    std::exception_ptr Exception() const { return state_->Error(); }

    // Completed tasks only: the value, or the failure rethrown.
    decltype(auto) Result() const {
        if constexpr (std::is_void_v<T>) {
            state_->Get();
        } else {
            return state_->Get();
        }
    }

    // Runs continuation when the task completes, on the completing thread (at once when it has).
    void OnCompleted(std::function<void()> continuation) const { state_->OnCompleted(std::move(continuation)); }
    // The same, handing the completed task to the continuation. The continuation does not keep the task
    // alive, so one that never completes leaves no cycle behind.
    void ContinueWith(std::function<void(const Task&)> continuation) const {
        std::weak_ptr<State> weak = state_;
        state_->OnCompleted([weak, continuation = std::move(continuation)] {
            if (auto state = weak.lock()) continuation(Task(std::move(state)));
        });
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const { return state->IsCompleted(); }
        void await_suspend(std::coroutine_handle<> handle) const {
            auto* context = &kelvo_ai::MainThreadDispatcher::Current();
            state->OnCompleted([context, handle] {
                kelvo_ai::MainThreadDispatcher::Enqueue(*context, [handle] { handle.resume(); });
            });
        }
        T await_resume() const {
            if constexpr (std::is_void_v<T>) {
                state->Get();
            } else {
                return state->Get();
            }
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    std::shared_ptr<State> state_;
};

template <class T>
Task<T> detail::TaskPromiseBase<T>::get_return_object() {
    return Task<T>(state);
}

// Completes its task by hand, from any thread; copies share the one task.
template <class T = void>
class TaskCompletionSource {
public:
    using Value = typename detail::TaskValue<T>::type;

    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> GetTask() const { return Task<T>(state_); }

    bool TrySetResult(Value value = Value{}) const { return state_->TrySetValue(std::move(value)); }
    bool TrySetException(std::exception_ptr error) const { return state_->TrySetException(std::move(error)); }
    template <class E>
    bool TrySetException(E error) const {
        return state_->TrySetException(std::make_exception_ptr(std::move(error)));
    }
    bool TrySetCanceled() const { return TrySetException(OperationCanceledException()); }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace kelvo::platform
