// The process-wide records a test on a virtual clock starts from: all reset (seeded), the test's clock and
// task runner current, its preferences in memory, and game-log uploads that go nowhere, whose shutdown
// wait steps the test's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/process_state.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo::testing_support {

inline void StartOnVirtualTime(uint64_t seed, platform::VirtualClock& clock, platform::VirtualTaskRunner& runner,
                               const std::shared_ptr<platform::MemoryPreferenceStore>& preferences) {
    platform::ProcessState::ResetAll(seed);
    platform::Clock::SetCurrent(&clock);
    platform::TaskPool::SetCurrent(&runner);
    kelvo_infrastructure::Logging::GameLogExporter::SetPoster(
        [](const std::string&, const std::vector<std::string>&, int) { return false; });
    kelvo_infrastructure::Logging::GameLogExporter::SetPause(
        [&clock](int ms) { clock.Advance(platform::TimeSpan::FromMilliseconds(ms)); });
    platform::Preferences::SetCurrent(preferences);
}

}  // namespace kelvo::testing_support
