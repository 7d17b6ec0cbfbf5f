// The log capture: marker and message lines, the threshold, the chain after a successful job, a failed job
// waiting for the next trigger, the shutdown's bounded wait and final post, the bound on unsent lines and
// the capped batches that catch up after an outage; jobs run on a task runner the test steps, and posts go
// to a recording stand-in of the backend client.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "telemetry/game_log_exporter.h"

namespace {

using kelvo::platform::Clock;
using kelvo::platform::Log;
using kelvo::platform::TimeSpan;
using kelvo_infrastructure::Logging::GameLogExporter;

// Drives the static log exporter through scripted time. SetUp installs a virtual clock, a task
// runner that works when a test steps it, and a poster that records each batch with its time limit
// and answers with succeed. A test appends lines, steps the queued jobs with RunJobs, then reads
// batches, limits and the exporter's own counters.
class GameLogExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::SetCurrent(&clock);
        kelvo::platform::TaskPool::SetCurrent(&runner);
        // The lock is needed because the shutdown test posts from a second thread. The batch is
        // recorded before the answer is given, so failed posts count in batches too.
        GameLogExporter::SetPoster([this](const std::string&, const std::vector<std::string>& lines, int timeoutMs) {
            std::lock_guard lock(mutex);
            batches.push_back(lines);
            limits.push_back(timeoutMs);
            return succeed;
        });
    }
    void TearDown() override {
        // The globals point at members of this fixture, so they are cleared before those members
        // are destroyed.
        kelvo::platform::TaskPool::SetCurrent(nullptr);
        Clock::SetCurrent(nullptr);
    }
    // A successful job can queue a follow-up, so one pass may not be enough; the loop ends at the
    // first pass that runs nothing. The cap of 1000 turns an endless chain into a failed
    // expectation instead of a hang.
    void RunJobs() {
        for (int i = 0; i < 1000 && runner.RunPending() > 0; ++i) {
        }
    }
    // Numbering restarts at 0 on each call, so Lines(1, "32nd ") appends "32nd 0".
    void Lines(int count, const std::string& prefix = "line ") {
        for (int i = 0; i < count; ++i) GameLogExporter::AppendBufferedLine(prefix + std::to_string(i));
    }

    // The fraction is in ticks of 100 ns: 1,230,000 of them are 123 ms. The clock must be declared
    // before the runner, which is built on it.
    kelvo::platform::VirtualClock clock{kelvo::platform::DateTime(2026, 3, 4, 9, 8, 7, 1230000, kelvo::platform::DateTimeKind::Utc)};
    kelvo::platform::VirtualTaskRunner runner{clock};
    std::mutex mutex;
    // Filled together with limits: the same index in both belongs to the same post.
    std::vector<std::vector<std::string>> batches;
    std::vector<int> limits;
    bool succeed = true;
};

TEST_F(GameLogExporterTest, MarkersAndMessagesAreStampedAndSplitIntoLines) {
    const std::string stamp = "[" + Clock::Now().ToString("HH:mm:ss.fff") + "] ";
    GameLogExporter::WriteMarker("Play: ISMCTS(35x350), Card=3E, ElapsedMs=12");
    // CRLF counts as one break and a lone CR as another, while the final LF leaves an empty last
    // line. That makes four lines, with the stamp on the first alone.
    GameLogExporter::WriteMarker("one\r\ntwo\rthree\n");
    GameLogExporter::Initialize(true);
    // Starting merely queues the upload; nothing is posted on the caller's thread.
    EXPECT_EQ(batches.size(), 0u);
    RunJobs();
    ASSERT_EQ(batches.size(), 1u) << "the lines gathered before go at once";
    EXPECT_EQ(batches[0], (std::vector<std::string>{stamp + "[MARKER] Play: ISMCTS(35x350), Card=3E, ElapsedMs=12",
                                                    stamp + "[MARKER] one", "two", "three", ""}));
    EXPECT_EQ(limits[0], 5000);
    EXPECT_EQ(stamp.substr(7, 6), "07.123");

    Log::Info("a\r\nb\rc");
    Log::Error("failed");
    RunJobs();
    EXPECT_EQ(GameLogExporter::BufferedLines(),
              (std::vector<std::string>{stamp + "[Log] a", "b", "c", stamp + "[Error] failed", ""}))
        << "below the threshold: kept; an error adds its (empty) stack trace";
}

TEST_F(GameLogExporterTest, TheThresholdTheChainAfterSuccessAndAFailedJobWaitingForTheNextTrigger) {
    GameLogExporter::Initialize(false);
    Lines(31);
    RunJobs();
    EXPECT_TRUE(batches.empty()) << "31 lines start nothing";
    Lines(1, "32nd ");
    EXPECT_TRUE(GameLogExporter::UploadInProgress());
    // The job is queued but not yet stepped. Its batch was fixed at 32 lines when it was queued,
    // so this line has to wait for the chained job.
    Lines(1, "while running ");  // appended while the job runs
    RunJobs();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].size(), 32u);
    EXPECT_EQ(batches[1], std::vector<std::string>{"while running 0"}) << "the chain sends even one line";
    // The index counts lines sent since the start: 32 from the first job and 1 from the chain.
    EXPECT_EQ(GameLogExporter::LastSentIndex(), 33);
    EXPECT_TRUE(GameLogExporter::BufferedLines().empty()) << "sent lines leave memory";

    succeed = false;
    Lines(40);
    RunJobs();
    ASSERT_EQ(batches.size(), 3u) << "a failed job starts nothing by itself";
    EXPECT_EQ(GameLogExporter::LastSentIndex(), 33);
    succeed = true;
    // Brings the unsent lines to 41, well over the threshold, so this append starts a job; 33 + 41
    // gives the index 74.
    Lines(1, "trigger ");
    RunJobs();
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[3].size(), 41u) << "the next trigger sends every unsent line";
    EXPECT_EQ(GameLogExporter::LastSentIndex(), 74);
}

TEST_F(GameLogExporterTest, ShutdownWaitsAtMost1500MsForARunningJobThenPostsTheRestWithin3000Ms) {
    GameLogExporter::Initialize(false);
    RunJobs();
    GameLogExporter::Shutdown();
    EXPECT_TRUE(batches.empty()) << "nothing unsent, no job: no request";

    GameLogExporter::Initialize(false);
    // A job that a worker has started and that will not end before the wait does.
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    GameLogExporter::SetPoster([&](const std::string&, const std::vector<std::string>& lines, int timeoutMs) {
        std::unique_lock lock(mutex);
        batches.push_back(lines);
        limits.push_back(timeoutMs);
        if (batches.size() == 1) {
            started = true;
            changed.notify_all();
            // Waiting gives up the mutex, which lets the shutdown's own post enter this poster
            // while the first one is still held here.
            changed.wait(lock, [&] { return release; });
        }
        return true;
    });
    Lines(32);
    std::thread worker([&] { runner.RunPending(); });
    {
        // Without this wait the shutdown could begin before the worker has picked up the job, and
        // the test would cover a queued job instead of a running one.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    Lines(3, "late ");
    int paused = 0;
    // Replaces real sleeping: each pause moves the virtual clock, so the 1500 ms limit is reached
    // at once and the sum shows how long the shutdown waited.
    GameLogExporter::SetPause([&](int ms) {
        paused += ms;
        clock.Advance(TimeSpan::FromMilliseconds(ms));
    });
    GameLogExporter::Shutdown();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // Joined before the assertions, since a failed ASSERT returns early and destroying a joinable
    // thread ends the process. It also leaves one thread reading batches.
    worker.join();  // the late job ends: its lines reached the backend twice, as accepted
    EXPECT_EQ(paused, 1500);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].size(), 35u) << "the final post takes every unsent line, the running job's too";
    EXPECT_EQ(limits[1], 3000);
    EXPECT_FALSE(GameLogExporter::IsInitialized());
    EXPECT_EQ(GameLogExporter::LastSentIndex(), 35);
}

TEST_F(GameLogExporterTest, ALongOutageStaysBoundedAndCatchesUpInCappedBatches) {
    GameLogExporter::Initialize(false);
    succeed = false;
    const int total = static_cast<int>(GameLogExporter::MaxUnsentLines) + 2500;
    for (int i = 0; i < total; ++i) {
        GameLogExporter::AppendBufferedLine("outage " + std::to_string(i));
        // Steps the failing jobs along the way, so later lines can trigger new attempts while the
        // backlog grows.
        if (i % 100 == 0) RunJobs();
    }
    RunJobs();
    EXPECT_EQ(GameLogExporter::BufferedLines().size(), GameLogExporter::MaxUnsentLines);
    for (const auto& batch : batches) EXPECT_LE(batch.size(), GameLogExporter::MaxBatchLines + 1);

    batches.clear();
    succeed = true;
    Lines(1, "back ");
    RunJobs();
    size_t sent = 0;
    for (const auto& batch : batches) {
        EXPECT_LE(batch.size(), GameLogExporter::MaxBatchLines + 1);
        sent += batch.size();
    }
    // The bound held when "back" came too: 2501 dropped, 20,000 kept, and the marker first.
    EXPECT_EQ(batches.size(), 20u);
    EXPECT_EQ(batches[0][0], "[GameLogExporter] 2501 older log lines were dropped while the backend could not be reached.");
    EXPECT_EQ(batches[0][1], "outage 2501");
    EXPECT_EQ(batches.back().back(), "back 0");
    EXPECT_EQ(sent, GameLogExporter::MaxUnsentLines + 1);
    EXPECT_TRUE(GameLogExporter::BufferedLines().empty());
}

TEST_F(GameLogExporterTest, ABatchIsCappedBy256KiB) {
    GameLogExporter::Initialize(false);
    RunJobs();
    batches.clear();
    succeed = false;
    const std::string big(10 * 1024, 'x');
    // 256 KiB is 262,144 bytes: 25 lines of 10,240 take 256,000 and a 26th would pass the cap. Of
    // the 41 lines, the second batch gets 15 big ones and "last".
    for (int i = 0; i < 40; ++i) GameLogExporter::AppendBufferedLine(big);
    RunJobs();
    batches.clear();
    succeed = true;
    GameLogExporter::AppendBufferedLine("last");
    RunJobs();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].size(), 25u);
    EXPECT_EQ(batches[1].size(), 16u);
}

// The capture starts once (a second start keeps the first game's mode) and stops once; the stop sends what
// is buffered.
TEST_F(GameLogExporterTest, TheCaptureStartsOnceAndStopsOnce) {
    // The runner is not stepped in this test, so any wait in the shutdown has to pass on the
    // virtual clock.
    GameLogExporter::SetPause([&](int ms) { clock.Advance(TimeSpan::FromMilliseconds(ms)); });
    GameLogExporter::WriteMarker("before");
    EXPECT_FALSE(GameLogExporter::IsInitialized());
    GameLogExporter::Initialize(true);
    GameLogExporter::Initialize(false);
    EXPECT_TRUE(GameLogExporter::IsInitialized());
    EXPECT_TRUE(GameLogExporter::IsLocalGame());
    GameLogExporter::Shutdown();
    GameLogExporter::Shutdown();
    EXPECT_FALSE(GameLogExporter::IsInitialized());
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].size(), 1u);
    // After a stop, a new start takes its own mode again.
    GameLogExporter::Initialize(false);
    EXPECT_FALSE(GameLogExporter::IsLocalGame());
}

}  // namespace
