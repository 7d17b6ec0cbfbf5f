/*
 * Checks coroutines that a component starts and the scene resumes as the host ticks. A routine
 * runs at once up to its first wait, and later frames resume it when that wait is over. The sample
 * routines write to a shared log, so its entries show in which frame each step ran and when a
 * stopped routine was unwound. Ticks are given by hand, so no real time passes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/host/engine_host.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;

namespace {

class Runner : public Component {};

class RoutineTest : public ::testing::Test {
protected:
    void Frame(double dt = 0.1) { host_.Tick(dt); }
    std::vector<std::string> log_;  // outlives the host, whose teardown unwinds routines
    EngineHost host_;
    // Built from host_, and runner_ from scene_, so these members must keep their order.
    Scene& scene_ = host_.MainScene();
    Runner* runner_ = scene_.CreateObject("Runner")->AddComponent<Runner>();
};

Routine Steps(std::vector<std::string>& log) {
    log.push_back("start");
    co_await WaitForNextFrame{};
    log.push_back("frame");
    co_await WaitForSeconds{0.25};
    log.push_back("seconds");
    co_await WaitForSecondsRealtime{0.25};
    log.push_back("realtime");
}

TEST_F(RoutineTest, WaitsAreSteppedByTheFrameClock) {
    host_.Clock().SetTimeScale(0.5f);
    auto handle = runner_->StartRoutine(Steps(log_));
    EXPECT_EQ((std::vector<std::string>{"start"}), log_);  // the first step runs at once
    EXPECT_TRUE(handle.IsRunning());
    Frame();  // next frame
    EXPECT_EQ("frame", log_.back());
    // 0.25 s on the scaled clock at half speed: five frames of 0.1 s real time.
    for (int i = 0; i < 4; ++i) Frame();
    // Four frames give 4 x 0.05 = 0.20 s of scaled time, short of 0.25. The fifth reaches it.
    EXPECT_EQ("frame", log_.back());
    Frame();
    EXPECT_EQ("seconds", log_.back());
    Frame();
    Frame();
    // The real-time wait ignores the time scale: two frames give 0.2 s, and the third passes 0.25
    // s.
    EXPECT_EQ("seconds", log_.back());
    Frame();
    EXPECT_EQ("realtime", log_.back());
    EXPECT_FALSE(handle.IsRunning());
}

Routine Child(std::vector<std::string>& log, std::string name, int frames) {
    log.push_back(name + " begins");
    // With zero frames the loop never suspends, so the child finishes inside the step that called
    // it.
    for (int i = 0; i < frames; ++i) co_await WaitForNextFrame{};
    log.push_back(name + " ends");
}

Routine Parent(std::vector<std::string>& log) {
    co_await Child(log, "a", 2);
    log.push_back("between");
    co_await Child(log, "b", 0);
    log.push_back("done");
}

TEST_F(RoutineTest, NestedRoutinesRunInsideTheirParent) {
    runner_->StartRoutine(Parent(log_));
    EXPECT_EQ((std::vector<std::string>{"a begins"}), log_);
    Frame();
    Frame();
    // The second frame ends "a", and everything after it follows in that same step, because "b"
    // waits for nothing. A finished child costs its parent no extra frame.
    EXPECT_EQ((std::vector<std::string>{"a begins", "a ends", "between", "b begins", "b ends", "done"}), log_);
}

Routine Forever(std::vector<std::string>& log, std::string name) {
    // Its destructor runs when the suspended coroutine is destroyed, which is the only way out of
    // the endless loop. It writes through a pointer, so the log must still exist at that moment.
    struct Tail {
        std::vector<std::string>* log;
        ~Tail() { log->push_back("unwound"); }
    } tail{&log};
    for (;;) {
        co_await WaitForNextFrame{};
        log.push_back(name);
    }
}

TEST_F(RoutineTest, StoppingLeavesARoutineWhereItStands) {
    auto handle = runner_->StartRoutine(Forever(log_, "tick"));
    Frame();
    runner_->StopRoutine(handle);
    EXPECT_FALSE(handle.IsRunning());
    Frame();
    EXPECT_EQ((std::vector<std::string>{"tick", "unwound"}), log_);
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheOwnerStopsItsRoutines) {
    runner_->StartRoutine(Forever(log_, "tick"));
    runner_->GetGameObject()->SetActive(false);
    Frame();
    runner_->GetGameObject()->SetActive(true);  // no resumption after reactivation
    Frame();
    // The object was deactivated before the routine's first resumption, so there is no "tick",
    // only the unwinding.
    EXPECT_EQ((std::vector<std::string>{"unwound"}), log_);

    log_.clear();
    runner_->StartRoutine(Forever(log_, "tick"));
    runner_->SetEnabled(false);  // disabling the component alone does not stop it
    Frame();
    scene_.Destroy(runner_->GetGameObject());
    Frame();
    Frame();
    // One tick comes while the component is disabled. Destroy takes effect at the end of the next
    // frame, so that frame still ticks before the routine unwinds, and the third frame adds
    // nothing.
    EXPECT_EQ((std::vector<std::string>{"tick", "tick", "unwound"}), log_);
    EXPECT_EQ(0u, scene_.Routines().RunningCount());
}

// Many starts and stops with no frame between them (ended routines leave the lists as routines start):
// stopping one owner's routines leaves the other's, which still run in the order they started.
TEST_F(RoutineTest, StoppingAllOfAnOwnerWithoutFramesKeepsTheOthersInStartOrder) {
    Runner* other = scene_.CreateObject("Other")->AddComponent<Runner>();
    std::vector<std::string> expected;
    for (int round = 0; round < 50; ++round) {
        runner_->StartRoutine(Forever(log_, "mine " + std::to_string(round)));
        auto handle = other->StartRoutine(Forever(log_, "other " + std::to_string(round)));
        runner_->StartRoutine(Forever(log_, "mine again " + std::to_string(round)));
        // Every fifth round, 4, 9 and so on up to 49, leaves the other owner's routine running, so
        // ten remain out of 150 started.
        if (round % 5 == 4) {
            expected.push_back("other " + std::to_string(round));
        } else {
            other->StopRoutine(handle);
        }
        runner_->StopAllRoutines();
    }
    EXPECT_EQ(expected.size(), scene_.Routines().RunningCount());
    // Drops the "unwound" entries of the stopped routines, so that only this frame's ticks are
    // compared.
    log_.clear();
    Frame();
    EXPECT_EQ(expected, log_);
}

TEST_F(RoutineTest, AnInactiveObjectCannotStartARoutine) {
    runner_->GetGameObject()->SetActive(false);
    LogCapture capture;
    auto handle = runner_->StartRoutine(Forever(log_, "tick"));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(1, capture.Count(LogType::Warning));
}

// The handle comes by reference because it is assigned only after StartRoutine returns. The first
// wait makes sure of that: without it the body would read the handle while it is still empty.
Routine StopsItself(Runner& runner, RoutineHandle& self, std::vector<std::string>& log) {
    co_await WaitForNextFrame{};
    // Stopping does not cut the running step short. The body goes on to its next wait and is not
    // resumed from there.
    runner.StopRoutine(self);
    log.push_back("after stop in the same step");
    co_await WaitForNextFrame{};
    log.push_back("never");
}

Routine Throws() {
    // Waits first so that the exception is raised during a frame and not inside StartRoutine.
    co_await WaitForNextFrame{};
    throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndARaisingRoutineIsLogged) {
    RoutineHandle self;
    self = runner_->StartRoutine(StopsItself(*runner_, self, log_));
    LogCapture capture;
    runner_->StartRoutine(Throws());
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"after stop in the same step"}), log_);
    EXPECT_TRUE(capture.Contains("routine failed"));
    // The routine that threw has ended too, and is not tried again.
    EXPECT_EQ(0u, scene_.Routines().RunningCount());
}

TEST_F(RoutineTest, WaitUntilResumesInTheFirstFrameTheConditionHolds) {
    bool ready = false;
    // The lambda captures nothing. A coroutine keeps its parameters in its own frame, but captures
    // stay in the lambda object, which may be gone by the time the routine resumes.
    auto routine = [](bool& flag, std::vector<std::string>& log) -> Routine {
        co_await WaitUntil{[&flag] { return flag; }};
        log.push_back("ready");
    };
    runner_->StartRoutine(routine(ready, log_));
    Frame();
    EXPECT_TRUE(log_.empty());
    ready = true;
    Frame();
    EXPECT_EQ((std::vector<std::string>{"ready"}), log_);
}

}  // namespace
