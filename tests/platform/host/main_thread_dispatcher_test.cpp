/*
 * Checks a queue that takes actions from any thread and runs them when the main thread calls
 * Update once a frame. Enqueue and the other static calls work on the current context, and one
 * component per context drains it. The queue and the quitting flag outlive a single test, so a
 * test that changes the context or quits has to put things back itself.
 */
#include "platform/host/main_thread_dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/log.h"

using kelvo_ai::MainThreadDispatcher;
using kelvo::platform::LogCapture;
using kelvo::platform::LogType;

namespace {

class MainThreadDispatcherTest : public ::testing::Test {
protected:
    // Frame calls through Instance without a null check, so the component must exist before a
    // test's first frame.
    void SetUp() override { MainThreadDispatcher::RuntimeInitialize(); }
    // Plays the engine host's per-frame call.
    static void Frame() { MainThreadDispatcher::Instance()->Update(); }
};

TEST_F(MainThreadDispatcherTest, RunsActionsFromOtherThreadsInArrivalOrder) {
    std::vector<int> ran;
    // Each thread is joined before the next one starts, which fixes the arrival order at 0, 1, 2.
    for (int i = 0; i < 3; ++i) std::thread([&ran, i] { MainThreadDispatcher::Enqueue([&ran, i] { ran.push_back(i); }); }).join();
    // A null action is not queued, so the count below stays at three.
    MainThreadDispatcher::Enqueue(nullptr);
    EXPECT_EQ(3u, MainThreadDispatcher::PendingCount());
    EXPECT_TRUE(ran.empty());
    Frame();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), ran);
    EXPECT_EQ(0u, MainThreadDispatcher::PendingCount());
}

TEST_F(MainThreadDispatcherTest, WaitForPendingWakesForAnotherThreadsActionAndElseTimesOut) {
    EXPECT_FALSE(MainThreadDispatcher::WaitForPending(std::chrono::milliseconds(1)));
    bool ran = false;
    std::thread worker([&ran] { MainThreadDispatcher::Enqueue([&ran] { ran = true; }); });
    // True whether the worker queued its action before or during the wait. The long bound matters
    // only on failure.
    EXPECT_TRUE(MainThreadDispatcher::WaitForPending(std::chrono::seconds(30)));
    worker.join();
    Frame();
    EXPECT_TRUE(ran);
}

TEST_F(MainThreadDispatcherTest, AThrowingActionIsLoggedAndTheRestRunInTheSameFrame) {
    LogCapture log;
    std::vector<std::string> ran;
    MainThreadDispatcher::Enqueue([] { throw std::runtime_error("boom"); });
    MainThreadDispatcher::Enqueue([&] {
        ran.push_back("second");
        // Queued while Update is running, and still run by that same Update: a single frame gives
        // both entries below.
        MainThreadDispatcher::Enqueue([&] { ran.push_back("queued by second"); });
    });
    Frame();
    EXPECT_EQ((std::vector<std::string>{"second", "queued by second"}), ran);
    EXPECT_EQ((std::vector<std::string>{"[MainThreadDispatcher] Action threw: boom"}), log.Messages(LogType::Warning));
}

TEST_F(MainThreadDispatcherTest, QuitDiscardsQueuedWorkAndDropsNewWorkUntilReset) {
    bool ran = false;
    MainThreadDispatcher::Enqueue([&] { ran = true; });
    MainThreadDispatcher::Instance()->OnApplicationQuit();
    MainThreadDispatcher::Enqueue([&] { ran = true; });
    EXPECT_EQ(0u, MainThreadDispatcher::PendingCount());
    Frame();
    EXPECT_FALSE(ran);

    // Both earlier actions are gone for good, so only the one queued after the reset can set the
    // flag.
    MainThreadDispatcher::Reset();
    EXPECT_FALSE(MainThreadDispatcher::IsQuitting());
    MainThreadDispatcher::RuntimeInitialize();
    MainThreadDispatcher::Enqueue([&] { ran = true; });
    Frame();
    EXPECT_TRUE(ran);
}

TEST_F(MainThreadDispatcherTest, ASecondComponentDestroysItselfAndTheFirstStaysInCharge) {
    MainThreadDispatcher* first = MainThreadDispatcher::Instance();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->PersistsAcrossScenes());
    EXPECT_EQ("MainThreadDispatcher", first->ObjectName());
    MainThreadDispatcher::RuntimeInitialize();  // the hook does not make a second one
    EXPECT_EQ(first, MainThreadDispatcher::Instance());

    MainThreadDispatcher later;
    // Awake finds the first component already in charge, so this one marks itself destroyed and
    // leaves Instance alone.
    later.Awake();
    EXPECT_TRUE(later.IsDestroyed());
    EXPECT_EQ(first, MainThreadDispatcher::Instance());
    bool ran = false;
    MainThreadDispatcher::Enqueue([&] { ran = true; });
    later.Update();  // a destroyed component runs nothing
    EXPECT_FALSE(ran);
    Frame();
    EXPECT_TRUE(ran);
}

TEST_F(MainThreadDispatcherTest, ContextsKeepSeparateQueues) {
    MainThreadDispatcher::Context other;
    bool ranInOther = false;
    // Queues into a context that is not current. The fixture's component drains only its own
    // context, so the first frame leaves this action waiting.
    MainThreadDispatcher::Enqueue(other, [&] { ranInOther = true; });
    Frame();
    EXPECT_FALSE(ranInOther);
    MainThreadDispatcher::SetCurrent(&other);
    // The new context has no component yet. The hook makes one for whichever context is current,
    // so it must follow SetCurrent.
    MainThreadDispatcher::RuntimeInitialize();
    Frame();
    EXPECT_TRUE(ranInOther);
    // Reset acts on the current context, so it comes before the switch back. The pointer must be
    // cleared before the local context ends.
    MainThreadDispatcher::Reset();
    MainThreadDispatcher::SetCurrent(nullptr);
}

}  // namespace
