// The two random streams a single-deal search draws from: the singing choices and the playout moves.
// Absent streams fall back to the process-wide generators (GameState's singing generator and the playout
// generator of MCTSRolloutSimulator); a caller that wants a reproducible decision passes its own.
#pragma once

#include "platform/core/random.h"

namespace kelvo_ai {

struct MCTSRandomStreams {
    kelvo::platform::IRandom* Singing = nullptr;
    kelvo::platform::IRandom* Playout = nullptr;

    kelvo::platform::IRandom& SingingOrDefault() const;
    kelvo::platform::IRandom& PlayoutOrDefault() const;
};

}  // namespace kelvo_ai
