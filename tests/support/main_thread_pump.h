// MainThreadPump: a test's main thread: drains the main-thread queue (and the virtual task runner's
// queued work, when the test installed one) until a task completes, bounded in rounds and in time. When
// nothing is queued it blocks on the queue until another thread hands back an answer, never sleeping.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/main_thread_dispatcher.h"

namespace kelvo::testing_support {

class MainThreadPump {
public:
    // A pump over the real task pool; with a runner, it also becomes the current one and steps it.
    MainThreadPump() { kelvo_ai::MainThreadDispatcher::RuntimeInitialize(); }
    explicit MainThreadPump(platform::VirtualClock& clock)
        : runner_(std::make_unique<platform::VirtualTaskRunner>(clock)), clock_(&clock) {
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        platform::TaskPool::SetCurrent(runner_.get());
    }
    ~MainThreadPump() {
        if (runner_) platform::TaskPool::SetCurrent(nullptr);
    }
    MainThreadPump(const MainThreadPump&) = delete;
    MainThreadPump& operator=(const MainThreadPump&) = delete;

    // Runs what is queued now and what that queues, until both queues are empty (bounded).
    void Drain() {
        for (int round = 0; round < 10000; ++round) {
            int ran = runner_ ? runner_->RunPending() : 0;
            bool had = kelvo_ai::MainThreadDispatcher::PendingCount() > 0;
            if (had) kelvo_ai::MainThreadDispatcher::Instance()->Update();
            if (ran == 0 && !had) return;
        }
        ADD_FAILURE() << "the main-thread queue did not run dry";
    }

    // Moves virtual time (delays fall due in order) and drains after each step of at most `step`.
    void Advance(platform::TimeSpan by, platform::TimeSpan step = platform::TimeSpan::FromMilliseconds(100)) {
        Drain();
        while (by > platform::TimeSpan()) {
            platform::TimeSpan now = by < step ? by : step;
            runner_->Advance(now);
            by = by - now;
            Drain();
        }
    }

    // Drains until the task completes, waiting for other threads' answers; false when the bound ran out.
    template <class TaskT>
    bool RunUntil(const TaskT& task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (int round = 0; round < 100000; ++round) {
            Drain();
            if (task.IsCompleted()) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds(0)) break;
            kelvo_ai::MainThreadDispatcher::WaitForPending(left);
        }
        return task.IsCompleted();
    }

    // Waits (bounded) for one answer from another thread and runs it with what follows.
    bool WaitAndDrain(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        bool got = kelvo_ai::MainThreadDispatcher::WaitForPending(limit);
        Drain();
        return got;
    }

    platform::VirtualTaskRunner* Runner() { return runner_.get(); }

private:
    std::unique_ptr<platform::VirtualTaskRunner> runner_;
    platform::VirtualClock* clock_ = nullptr;
};

}  // namespace kelvo::testing_support
