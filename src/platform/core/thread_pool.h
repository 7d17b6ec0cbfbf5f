// Background work: run a task on the pool, or run it after a delay. The process's current runner is the
// real pool unless a test installed a virtual one, whose tasks and delays run only when the test steps it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/time.h"

namespace kelvo::platform {

class ITaskRunner {
public:
    virtual ~ITaskRunner() = default;
    virtual void Run(std::function<void()> work) = 0;
    virtual void RunAfter(TimeSpan delay, std::function<void()> work) = 0;
};

class ThreadPool final : public ITaskRunner {
public:
    explicit ThreadPool(unsigned threads = 0);  // 0: one per core
    ~ThreadPool() override;                     // finishes running tasks, drops pending delays
    void Run(std::function<void()> work) override;
    void RunAfter(TimeSpan delay, std::function<void()> work) override;
    unsigned ThreadCount() const { return static_cast<unsigned>(workers_.size()); }

private:
    void WorkerLoop();
    void TimerLoop();

    std::mutex mutex_;
    std::condition_variable workCv_;
    std::condition_variable timerCv_;
    std::deque<std::function<void()>> work_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread timer_;
};

// Runs nothing by itself: RunPending runs queued tasks on the caller's thread; Advance moves the virtual
// clock and runs the delays that fall due, in due order, then what they queued.
class VirtualTaskRunner final : public ITaskRunner {
public:
    explicit VirtualTaskRunner(VirtualClock& clock) : clock_(clock) {}
    void Run(std::function<void()> work) override;
    void RunAfter(TimeSpan delay, std::function<void()> work) override;

    int RunPending();  // returns how many ran
    int Advance(TimeSpan by);
    size_t PendingCount() const;
    size_t DelayedCount() const;

private:
    VirtualClock& clock_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    std::multimap<std::pair<int64_t, uint64_t>, std::function<void()>> delayed_;
    uint64_t order_ = 0;
};

class TaskPool {
public:
    static ITaskRunner& Current();
    static void SetCurrent(ITaskRunner* runner);  // nullptr restores the process pool
};

}  // namespace kelvo::platform
