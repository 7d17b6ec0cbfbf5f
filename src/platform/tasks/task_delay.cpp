// Timed tasks over the task runner.
#include "platform/tasks/task_delay.h"

#include "platform/core/thread_pool.h"

namespace kelvo::platform {

// Races the timer against the token over one completion source: whichever comes first settles it,
// the later call changes nothing, and cancellation surfaces by rethrowing from the await.
Task<void> Delay(TimeSpan delay, CancellationToken cancellationToken) {
    TaskCompletionSource<void> done;
    CancellationRegistration registration = cancellationToken.Register([done] { done.TrySetCanceled(); });
    TaskPool::Current().RunAfter(delay, [done] { done.TrySetResult(); });
    Task<void> answer = done.GetTask();
    co_await answer;
}

}  // namespace kelvo::platform
