// Background work on the process pool, and the virtual runner that tests step by hand.
#include "platform/core/thread_pool.h"

#include <atomic>

#include "platform/core/log.h"
#include "platform/core/process_state.h"

namespace kelvo::platform {

namespace {
// Runs work in the background, either on real threads or under a hand-stepped clock. In
// ThreadPool, the workers take tasks from one queue, and a separate timer thread moves delayed
// tasks into that queue when they fall due. VirtualTaskRunner keeps the same two kinds of work but
// runs them on the thread that calls RunPending or Advance. Both pass each task through
// RunGuarded, so an exception is logged and the loop goes on. TaskPool picks the installed runner,
// or else the process pool.
void RunGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        Log::Error(std::string("[ThreadPool] Task threw: ") + e.what());
    } catch (...) {
        Log::Error("[ThreadPool] Task threw an unknown error");
    }
}
}  // namespace

ThreadPool::ThreadPool(unsigned threads) {
    // hardware_concurrency may return 0 when the count is unknown; the floor of two covers that
    // and single-core machines.
    if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
    timer_ = std::thread([this] { TimerLoop(); });
}

// Tasks already queued still run, because a worker leaves only once the queue is empty. Must not
// run on one of the pool's own threads, since a thread cannot join itself.
ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so no thread can miss the change between testing its condition and
        // going to sleep.
        stopping_ = true;
        timers_.clear();
    }
    workCv_.notify_all();
    timerCv_.notify_all();
    for (auto& t : workers_) t.join();
    timer_.join();
}

void ThreadPool::Run(std::function<void()> work) {
    if (!work) return;
    {
        std::lock_guard lock(mutex_);
        // Work handed in after shutdown has begun is dropped without notice.
        if (stopping_) return;
        work_.push_back(std::move(work));
    }
    workCv_.notify_one();
}

void ThreadPool::RunAfter(TimeSpan delay, std::function<void()> work) {
    if (!work) return;
    if (delay.Ticks() <= 0) {
        Run(std::move(work));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        // The steady clock keeps a delay unaffected by changes to the system time.
        timers_.emplace(std::chrono::steady_clock::now() + delay.ToChrono(), std::move(work));
    }
    // The new delay may be due before the one the timer thread is waiting for, so it must look
    // again.
    timerCv_.notify_one();
}

void ThreadPool::WorkerLoop() {
    while (true) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            workCv_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            if (work_.empty()) return;  // stopping and drained
            work = std::move(work_.front());
            work_.pop_front();
        }
        // Called with the mutex released, so a task can queue more work and other workers can
        // proceed.
        RunGuarded(work);
    }
}

void ThreadPool::TimerLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (timers_.empty()) {
            timerCv_.wait(lock);
            continue;
        }
        // Copied, because the wait releases the mutex and the entry may be gone when it returns.
        auto due = timers_.begin()->first;
        if (timerCv_.wait_until(lock, due) == std::cv_status::timeout || std::chrono::steady_clock::now() >= due) {
            while (!timers_.empty() && timers_.begin()->first <= std::chrono::steady_clock::now()) {
                // Due work is only handed over here, so a slow task does not hold up later delays.
                work_.push_back(std::move(timers_.begin()->second));
                timers_.erase(timers_.begin());
                workCv_.notify_one();
            }
        }
    }
}

void VirtualTaskRunner::Run(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
}

void VirtualTaskRunner::RunAfter(TimeSpan delay, std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero. Even then the work goes to the delayed list and runs after
    // whatever is already queued.
    int64_t due = clock_.UtcNow().Ticks() + std::max<int64_t>(0, delay.Ticks());
    // The running number orders entries with the same due time by when they were added.
    delayed_.emplace(std::make_pair(due, order_++), std::move(work));
}

int VirtualTaskRunner::RunPending() {
    int ran = 0;
    while (true) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            // Read again on every pass, so a task that moves the clock makes further delays due in
            // the same call.
            int64_t now = clock_.UtcNow().Ticks();
            if (!work_.empty()) {
                work = std::move(work_.front());
                work_.pop_front();
            } else if (!delayed_.empty() && delayed_.begin()->first.first <= now) {
                work = std::move(delayed_.begin()->second);
                delayed_.erase(delayed_.begin());
            } else {
                break;
            }
        }
        RunGuarded(work);
        ++ran;
    }
    return ran;
}

int VirtualTaskRunner::Advance(TimeSpan by) {
    // Step to each due time in turn, so a delay observes the clock at the moment it fell due.
    int ran = RunPending();
    // With delays due at 10 and 30, advancing from 0 by 20 sets the clock to 10, runs the first,
    // then sets it to 20 and leaves the second. Work added at 10 with a delay of 5 also runs, at
    // 15.
    const int64_t target = clock_.UtcNow().Ticks() + by.Ticks();
    while (true) {
        int64_t next;
        {
            std::lock_guard lock(mutex_);
            if (delayed_.empty() || delayed_.begin()->first.first > target) break;
            next = delayed_.begin()->first.first;
        }
        // The clock is only moved forward; an entry already due runs at the present time.
        if (next > clock_.UtcNow().Ticks()) clock_.Set(DateTime(next, DateTimeKind::Utc));
        ran += RunPending();
    }
    if (target > clock_.UtcNow().Ticks()) clock_.Set(DateTime(target, DateTimeKind::Utc));
    return ran + RunPending();
}

size_t VirtualTaskRunner::PendingCount() const {
    std::lock_guard lock(mutex_);
    return work_.size();
}

size_t VirtualTaskRunner::DelayedCount() const {
    std::lock_guard lock(mutex_);
    return delayed_.size();
}

namespace {
std::atomic<ITaskRunner*> currentRunner{nullptr};

ThreadPool& ProcessPool() {
    static ThreadPool* pool = new ThreadPool();  // lives for the process; its threads end with it
    return *pool;
}

const ProcessState::Registrar taskPoolRegistrar("TaskPool", ProcessState::Layer::Core,
                                                [] { TaskPool::SetCurrent(nullptr); });
}  // namespace

ITaskRunner& TaskPool::Current() {
    // The process pool, and with it its threads, is created the first time this is asked for with
    // no runner installed.
    ITaskRunner* r = currentRunner.load();
    return r ? *r : ProcessPool();
}

// Only the pointer is kept, so the runner must outlive its time as the current one.
void TaskPool::SetCurrent(ITaskRunner* runner) { currentRunner.store(runner); }

}  // namespace kelvo::platform
