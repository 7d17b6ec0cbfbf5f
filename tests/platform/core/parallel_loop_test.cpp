// The parallel loop: every index runs once on a real pool, the caller alone finishes the loop when the
// runner never runs its tasks, and the first error of a body reaches the caller.
#include "platform/core/parallel_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/errors.h"

using namespace kelvo::platform;

TEST(ParallelLoopTest, EveryIndexRunsOnceAndEachThreadMakesOneWorker) {
    ThreadPool pool(4);
    std::vector<std::atomic<int>> runs(200);
    std::atomic<int> workers{0};
    ParallelLoop::Run(
        pool, 200, 5, [&] { return ++workers; },
        [&](int& /*worker*/, int index) { runs[static_cast<std::size_t>(index)].fetch_add(1); });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_GE(workers.load(), 1);
    EXPECT_LE(workers.load(), 5);
}

TEST(ParallelLoopTest, TheCallerFinishesAloneWhenTheRunnerRunsNothing) {
    VirtualClock clock;
    VirtualTaskRunner runner(clock);
    std::set<std::thread::id> threads;
    int sum = 0;
    ParallelLoop::Run(
        runner, 10, 4, [] { return 0; },
        [&](int& /*worker*/, int index) {
            threads.insert(std::this_thread::get_id());
            sum += index;
        });
    EXPECT_EQ(sum, 45);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    // The helpers queued for the loop start late, find nothing left and end.
    EXPECT_EQ(runner.PendingCount(), 3u);
    EXPECT_EQ(runner.RunPending(), 3);
}

TEST(ParallelLoopTest, TheFirstErrorReachesTheCallerAfterTheClaimedIndices) {
    ThreadPool pool(3);
    std::atomic<int> ran{0};
    EXPECT_THROW(ParallelLoop::Run(
                     pool, 50, 4, [] { return 0; },
                     [&](int& /*worker*/, int index) {
                         ran.fetch_add(1);
                         if (index == 7) throw InvalidOperationException("deal 7");
                     }),
                 InvalidOperationException);
    EXPECT_GE(ran.load(), 1);
    EXPECT_LE(ran.load(), 50);
}
