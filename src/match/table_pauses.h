// The two timed pauses of a table (after a complete trick, after a scored round): their lengths, the pauses
// still running, and the continuation that each runs on the main thread once it is over. A continuation
// that comes due after Stop, or after its TablePauses is gone, does nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace kelvo_game_logic {

class TablePauses {
public:
    enum class Pause { TrickEnd, RoundEnd };

    TablePauses();
    ~TablePauses();
    TablePauses(const TablePauses&) = delete;
    TablePauses& operator=(const TablePauses&) = delete;

    // The pause length in milliseconds (2500 after a trick, 3000 after a round).
    int DelayMs(Pause pause) const;
    void SetDelayMs(Pause pause, int milliseconds);

    // A pause whose continuation has not run yet.
    bool InFlight() const;

    // Runs the continuation once the pause is over: at once when its delay is below 1 ms, otherwise from a
    // thread-pool task that reads the delay when it starts waiting and then queues the continuation on the
    // main thread.
    void RunAfter(Pause pause, std::function<void()> continuation);
    // Continuations that come due from now on do nothing.
    void Stop();

private:
    // The lengths, read by the timer tasks on worker threads; they stay readable after the pauses are gone.
    struct Delays {
        std::atomic<int> trickEnd{2500};
        std::atomic<int> roundEnd{3000};
    };
    // Main thread only; the queued continuations hold it weakly.
    struct Running {
        int inFlight = 0;
        bool stopped = false;
    };

    const std::atomic<int>& DelayOf(Pause pause) const;

    std::shared_ptr<Delays> delays_;
    std::shared_ptr<Running> running_;
};

}  // namespace kelvo_game_logic
