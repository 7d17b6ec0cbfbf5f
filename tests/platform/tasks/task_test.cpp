// Tasks: coroutines that resume through the main-thread queue whatever thread completed what they waited
// for, failures and cancellation carried to the awaiter, and delays on a virtual runner.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/tasks/task.h"
#include "platform/tasks/task_delay.h"
#include "support/main_thread_pump.h"

namespace kelvo::platform {
namespace {

using testing_support::MainThreadPump;

// The parameter is taken by value, so the awaited task lives in the coroutine's own frame for as
// long as it stays suspended.
Task<int> AddOne(Task<int> input) { co_return co_await input + 1; }

Task<void> Fail() {
    throw std::runtime_error("broken");
    // Never reached, but its presence makes the function a coroutine, so the throw is kept in the
    // returned task instead of escaping at the call.
    co_return;
}

Task<std::string> Caught(Task<void> failing) {
    try {
        co_await failing;
    } catch (const std::exception& e) {
        co_return std::string("caught ") + e.what();
    }
    co_return "none";
}

TEST(TaskTest, ACompletedTaskIsTakenAtOnceAndAPendingOneResumesOnlyThroughTheQueue) {
    MainThreadPump pump;
    TaskCompletionSource<int> ready;
    ready.TrySetResult(1);
    Task<int> now = AddOne(ready.GetTask());
    ASSERT_TRUE(now.IsCompleted());
    EXPECT_EQ(now.Result(), 2);

    TaskCompletionSource<int> later;
    Task<int> waiting = AddOne(later.GetTask());
    later.TrySetResult(41);
    EXPECT_FALSE(later.TrySetResult(7)) << "the first completion stays";
    EXPECT_FALSE(waiting.IsCompleted()) << "resumes with the next drain, not inside TrySetResult";
    pump.Drain();
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Result(), 42);

    // Fail has already faulted when Caught awaits it, so the exception is rethrown at once and the
    // result can be read without a drain.
    Task<std::string> caught = Caught(Fail());
    EXPECT_EQ(caught.Result(), "caught broken");
}

TEST(TaskTest, AnAnswerFromAnotherThreadResumesOnTheAwaitingThread) {
    MainThreadPump pump;
    TaskCompletionSource<int> answer;
    std::thread::id resumedOn;
    // The coroutine reaches the captured variables through this closure after it resumes, so the
    // closure is a named local that outlives the task.
    auto body = [&]() -> Task<int> {
        int value = co_await answer.GetTask();
        resumedOn = std::this_thread::get_id();
        co_return value;
    };
    Task<int> task = body();
    // The worker captures its own copy of the source; completing the copy completes the task that
    // the body awaits.
    std::thread worker([answer] { answer.TrySetResult(5); });
    ASSERT_TRUE(pump.RunUntil(task));
    worker.join();
    EXPECT_EQ(task.Result(), 5);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST(TaskTest, DelaysFallDueOnTheVirtualClockAndCancellationEndsThem) {
    VirtualClock clock;
    MainThreadPump pump(clock);
    Task<void> delay = Delay(TimeSpan::FromMilliseconds(1500));
    // One millisecond short of the 1500, so that the next step of 1 lands exactly on the due time.
    pump.Advance(TimeSpan::FromMilliseconds(1499), TimeSpan::FromMilliseconds(1499));
    EXPECT_FALSE(delay.IsCompleted());
    pump.Advance(TimeSpan::FromMilliseconds(1), TimeSpan::FromMilliseconds(1));
    EXPECT_TRUE(delay.IsCompleted());
    EXPECT_FALSE(delay.IsFaulted());

    CancellationTokenSource source;
    Task<void> cancelled = Delay(TimeSpan::FromSeconds(10), source.Token());
    source.Cancel();
    pump.Drain();
    // A cancelled task counts as completed, so waiters are released; reading its result is what
    // throws.
    ASSERT_TRUE(cancelled.IsCompleted());
    EXPECT_TRUE(cancelled.IsCanceled());
    EXPECT_THROW(cancelled.Result(), OperationCanceledException);

    CancellationTokenSource early;
    early.Cancel();
    bool ran = false;
    auto registration = early.Token().Register([&] { ran = true; });
    EXPECT_TRUE(ran) << "registering on a cancelled token runs the callback at once";
    pump.Advance(TimeSpan::FromSeconds(10), TimeSpan::FromSeconds(10));
}

TEST(TaskTest, ARegistrationReleasedBeforeCancellationIsNotCalled) {
    CancellationTokenSource source;
    int calls = 0;
    {
        auto registration = source.Token().Register([&] { ++calls; });
    }
    // The registration is held in a variable because releasing it withdraws the callback, as the
    // block above shows. The total of 10 proves both rules: the released callback would add 1, and
    // a second call from the repeated Cancel another 10.
    auto kept = source.Token().Register([&] { calls += 10; });
    source.Cancel();
    source.Cancel();
    EXPECT_EQ(calls, 10);
    EXPECT_FALSE(CancellationToken::None().CanBeCanceled());
}

}  // namespace
}  // namespace kelvo::platform
