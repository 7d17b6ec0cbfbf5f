// Delay: a task that completes after a time on the current task runner's timer (the process pool, or a
// test's virtual runner), or as cancelled when its token is cancelled first.
#pragma once

#include "platform/core/time.h"
#include "platform/tasks/cancellation_token.h"
#include "platform/tasks/task.h"

namespace kelvo::platform {

Task<void> Delay(TimeSpan delay, CancellationToken cancellationToken = {});

}  // namespace kelvo::platform
