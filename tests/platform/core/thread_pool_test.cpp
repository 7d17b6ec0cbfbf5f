/*
 * Drives deferred work in two ways. The virtual runner does nothing until the test steps it, so
 * order and counts can be checked exactly. The real pool uses two threads, so its test waits on a
 * condition variable. The last test makes a local runner the current one and clears that pointer
 * before the runner goes away.
 */
#include "platform/core/thread_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

using namespace kelvo::platform;

TEST(VirtualTaskRunnerTest, DelaysRunInDueOrderWhenTheClockIsStepped) {
    VirtualClock clock;
    VirtualTaskRunner runner(clock);
    std::vector<std::string> ran;
    const DateTime start = clock.UtcNow();
    runner.RunAfter(TimeSpan::FromMilliseconds(3000), [&] { ran.push_back("3000"); });
    runner.RunAfter(TimeSpan::FromMilliseconds(2500), [&] {
        ran.push_back("2500");
        EXPECT_EQ(2500.0, (clock.UtcNow() - start).TotalMilliseconds());
        runner.Run([&] { ran.push_back("queued by 2500"); });
    });
    runner.Run([&] { ran.push_back("now"); });
    EXPECT_EQ(1, runner.RunPending());
    EXPECT_EQ(0, runner.Advance(TimeSpan::FromMilliseconds(2499)));
    // 2499 ms falls one short of the first delay, and 501 more reach 3000. Both delays run, with
    // the action queued by the first between them, which makes three.
    EXPECT_EQ(3, runner.Advance(TimeSpan::FromMilliseconds(501)));
    EXPECT_EQ((std::vector<std::string>{"now", "2500", "queued by 2500", "3000"}), ran);
    EXPECT_EQ(0u, runner.DelayedCount());
}

TEST(ThreadPoolTest, RunsWorkAndDelays) {
    ThreadPool pool(2);
    std::mutex m;
    std::condition_variable cv;
    int done = 0;
    for (int i = 0; i < 10; ++i)
        pool.Run([&] {
            std::lock_guard lock(m);
            ++done;
            cv.notify_all();
        });
    pool.RunAfter(TimeSpan::FromMilliseconds(1), [&] {
        std::lock_guard lock(m);
        ++done;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    // Eleven is the ten plain actions plus the delayed one. The predicate is checked under the
    // lock, so a notification sent before the wait begins is not missed.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done == 11; }));
}

TEST(TaskPoolTest, CurrentRunnerCanBeReplaced) {
    VirtualClock clock;
    VirtualTaskRunner runner(clock);
    TaskPool::SetCurrent(&runner);
    bool ran = false;
    TaskPool::Current().Run([&] { ran = true; });
    EXPECT_FALSE(ran);
    runner.RunPending();
    EXPECT_TRUE(ran);
    TaskPool::SetCurrent(nullptr);
}
