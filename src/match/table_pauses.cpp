// The timed pauses of a table: a thread-pool task waits, the main-thread queue runs the continuation.
#include "match/table_pauses.h"

#include <algorithm>

#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/main_thread_dispatcher.h"

namespace kelvo_game_logic {

using kelvo_ai::MainThreadDispatcher;

// A pause goes from the caller to a pool task, on to a pool timer and back through the main-thread
// queue, where its continuation runs. The workers share the lengths through a strong pointer and
// read them as atomics, while the count and the stop flag are touched on the main thread alone and
// need no lock. No method clears the stop flag again.
TablePauses::TablePauses() : delays_(std::make_shared<Delays>()), running_(std::make_shared<Running>()) {}

// Whatever still holds a weak copy of the running state now finds nothing.
TablePauses::~TablePauses() = default;

const std::atomic<int>& TablePauses::DelayOf(Pause pause) const {
    return pause == Pause::TrickEnd ? delays_->trickEnd : delays_->roundEnd;
}

int TablePauses::DelayMs(Pause pause) const { return DelayOf(pause).load(); }

void TablePauses::SetDelayMs(Pause pause, int milliseconds) {
    (pause == Pause::TrickEnd ? delays_->trickEnd : delays_->roundEnd).store(milliseconds);
}

bool TablePauses::InFlight() const { return running_->inFlight > 0; }

void TablePauses::Stop() { running_->stopped = true; }

void TablePauses::RunAfter(Pause pause, std::function<void()> continuation) {
    if (DelayMs(pause) < 1) {
        continuation();
        return;
    }

    ++running_->inFlight;
    std::weak_ptr<Running> token = running_;
    std::shared_ptr<const Delays> delays = delays_;
    const bool trickEnd = pause == Pause::TrickEnd;
    MainThreadDispatcher::Context* mainThread = &MainThreadDispatcher::Current();
    kelvo::platform::TaskPool::Current().Run(
        [token, delays, trickEnd, mainThread, continuation = std::move(continuation)]() mutable {
            // Read here and not in RunAfter, so a length set before this task starts still counts;
            // one set to -5 in that gap waits 0 ms.
            const int milliseconds = std::max(0, (trickEnd ? delays->trickEnd : delays->roundEnd).load());
            kelvo::platform::TaskPool::Current().RunAfter(
                kelvo::platform::TimeSpan::FromMilliseconds(milliseconds),
                [token, mainThread, continuation = std::move(continuation)]() mutable {
                    MainThreadDispatcher::Enqueue(*mainThread, [token, continuation = std::move(continuation)] {
                        const auto running = token.lock();
                        if (!running) return;
                        // Counted down before the stop test, so a stopped pause leaves the count
                        // too, and before the call, so a continuation that starts the next pause
                        // takes the count from 1 to 0 and back to 1.
                        --running->inFlight;
                        if (running->stopped) return;
                        continuation();
                    });
                });
        });
}

}  // namespace kelvo_game_logic
