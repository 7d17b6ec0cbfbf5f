// ParallelLoop: runs the indices of a loop on a task runner and on the calling thread together. The caller
// always takes part and only waits for indices that some thread has already claimed, so the loop finishes
// even when the runner is busy or never runs its tasks (a virtual runner in a test): helper tasks that start
// after the work is gone find nothing left and end at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/thread_pool.h"

namespace kelvo::platform {

class ParallelLoop {
public:
    // Calls body(worker, index) for every index in [0, count) on at most `workers` threads (the caller and
    // workers - 1 tasks of the runner). Each taking part makes its own worker with makeWorker() before its
    // first index. The first error of a body is raised here once every claimed index has ended; the indices
    // not yet claimed then are skipped.
    template <class MakeWorker, class Body>
    static void Run(ITaskRunner& runner, int count, int workers, MakeWorker&& makeWorker, Body&& body) {
        if (count <= 0) return;
        workers = std::clamp(workers, 1, count);
        auto shared = std::make_shared<Shared>();
        shared->count = count;
        // Runs the claimed index, then claims more until none is left.
        auto participate = [&makeWorker, &body](Shared& state, int index) {
            std::optional<decltype(makeWorker())> worker;
            for (; index < state.count; index = state.next.fetch_add(1)) {
                if (!state.failed.load()) {
                    try {
                        if (!worker) worker.emplace(makeWorker());
                        body(*worker, index);
                    } catch (...) {
                        const std::lock_guard lock(state.mutex);
                        if (!state.error) state.error = std::current_exception();
                        state.failed.store(true);
                    }
                }
                state.Finish();
            }
        };
        using Participate = decltype(participate);
        // A helper touches the caller's frame only once it holds an unfinished index, which the caller waits
        // for, so the frame outlives every use.
        Participate* job = &participate;
        for (int w = 1; w < workers; ++w) {
            runner.Run([shared, job] {
                const int index = shared->next.fetch_add(1);
                if (index < shared->count) (*job)(*shared, index);
            });
        }
        participate(*shared, shared->next.fetch_add(1));
        std::unique_lock lock(shared->mutex);
        shared->finished.wait(lock, [&] { return shared->done == shared->count; });
        if (shared->error) std::rethrow_exception(shared->error);
    }

private:
    struct Shared {
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        int count = 0;
        std::mutex mutex;
        std::condition_variable finished;
        int done = 0;
        std::exception_ptr error;

        void Finish() {
            const std::lock_guard lock(mutex);
            if (++done == count) finished.notify_all();
        }
    };
};

}  // namespace kelvo::platform
