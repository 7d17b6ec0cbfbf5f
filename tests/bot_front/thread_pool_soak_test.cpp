// A soak of the bots on real threads: four bots play whole matches with their decisions on a real thread
// pool and the card-play search spread over several threads, while the test thread plays the host's frames.
// The other bot front tests step a virtual runner; this one is what the ThreadSanitizer build runs to find
// data races between the workers, the pool's timer, the main-thread queue and the match.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "bot_front/kelvo_bot_state.h"
#include "bot_front_fixture.h"

namespace kelvo_bot_front_tests {
namespace {

using kelvo::platform::TimeSpan;

// Runs work on a real thread pool and counts what has finished, so that the test thread can wait for the
// workers without sleeping. Delays (the bot think time, the table pauses) are cut to a millisecond: they
// still go through the pool's timer thread, but a match does not take minutes.
class CountingPoolRunner final : public kelvo::platform::ITaskRunner {
public:
    explicit CountingPoolRunner(unsigned threads) : pool_(std::make_unique<kelvo::platform::ThreadPool>(threads)) {}

    void Run(std::function<void()> work) override {
        std::lock_guard lock(poolMutex_);
        if (pool_) pool_->Run(Counted(std::move(work)));
    }

    void RunAfter(TimeSpan delay, std::function<void()> work) override {
        const TimeSpan shortened = delay.Ticks() > 0 ? TimeSpan::FromMilliseconds(1) : delay;
        std::lock_guard lock(poolMutex_);
        if (pool_) pool_->RunAfter(shortened, Counted(std::move(work)));
    }

    // Waits until some work has finished since the last call, or the limit has passed; false on the limit.
    bool WaitForProgress(std::chrono::milliseconds limit) {
        std::unique_lock lock(countMutex_);
        const bool moved = finishedCv_.wait_for(lock, limit, [this] { return finished_ != seen_; });
        seen_ = finished_;
        return moved;
    }

    // Lets the running and queued work finish and joins the threads; later work is dropped. The pool is
    // destroyed outside the lock, since its last tasks may still hand work to this runner.
    void Stop() {
        std::unique_ptr<kelvo::platform::ThreadPool> pool;
        {
            std::lock_guard lock(poolMutex_);
            pool = std::move(pool_);
        }
        pool.reset();
    }

    ~CountingPoolRunner() override { Stop(); }

private:
    std::function<void()> Counted(std::function<void()> work) {
        return [this, work = std::move(work)] {
            struct Done {
                CountingPoolRunner& runner;
                ~Done() {
                    {
                        std::lock_guard lock(runner.countMutex_);
                        ++runner.finished_;
                    }
                    runner.finishedCv_.notify_all();
                }
            } done{*this};
            work();
        };
    }

    std::mutex countMutex_;
    std::condition_variable finishedCv_;
    uint64_t finished_ = 0;
    uint64_t seen_ = 0;
    std::mutex poolMutex_;
    std::unique_ptr<kelvo::platform::ThreadPool> pool_;
};

class ThreadPoolSoakTest : public BotFrontTest {
protected:
    void SetUp() override {
        BotFrontTest::SetUp();
        kelvo::platform::TaskPool::SetCurrent(&pool);
        KelvoBot::ApplyPerformanceSettings(4, 30);
        auto& playConfig = *kelvo_ai::CurrentBotState().playConfig;
        playConfig.EnableParallel = true;
        playConfig.MaxDegreeOfParallelism = 3;
    }

    void TearDown() override {
        // The bots stop first (a running search is waited for), then the pool drains before the fixture
        // puts the virtual runner's place back.
        KelvoBot::Reset();
        match.reset();
        pool.Stop();
        BotFrontTest::TearDown();
    }

    // Plays host frames until done() holds. When the match waits on a bot and nothing is queued for the main
    // thread, the test thread waits for the pool to finish some work. False when the frame budget or a wait
    // runs out first.
    bool PlayOnPoolUntil(const std::function<bool()>& done, int maxFrames = 200000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            HostFrame();
            if (done()) return true;
            if (kelvo_ai::MainThreadDispatcher::PendingCount() > 0 || !match->isWaitingForAction()) continue;
            if (!pool.WaitForProgress(std::chrono::seconds(60))) {
                ADD_FAILURE() << "no pool work finished for 60 s in frame " << frame;
                return false;
            }
        }
        return done();
    }

    CountingPoolRunner pool{4};
};

TEST_F(ThreadPoolSoakTest, FourBotsPlayTwoMatchesOnTheRealPoolWithTheParallelSearch) {
    StartLocal(0);
    match->SetTrickEndDelayMs(1);
    match->SetRoundEndDelayMs(1);

    for (int played = 0; played < 2; ++played) {
        ASSERT_TRUE(PlayOnPoolUntil([] { return GameData::GamePhase() == 6; })) << "match " << played + 1;
        const auto totals = GameData::GetMatchTotals();
        ASSERT_TRUE(totals.has_value());
        EXPECT_GE(std::max((*totals)[0], (*totals)[1]), kelvo_ui::PlayerSettings::Default().ScoreLimit);
        if (played == 0) match->HandleMatchEndComplete();
    }
    EXPECT_TRUE(kelvo_ai::CurrentBotState().playConfig->EnableParallel);
    EXPECT_EQ(CountLog("Invalid move"), 0);
    EXPECT_EQ(CountLog("[KelvoBot]", kelvo::platform::LogType::Error), 0);
}

}  // namespace
}  // namespace kelvo_bot_front_tests
