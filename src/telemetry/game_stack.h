// The in-memory history of the current deal, under the header of the game it belongs to. Each reset starts
// it afresh under a new header.
#pragma once

#include <cstdint>

#include "platform/core/time.h"
#include "telemetry/game_stack_header.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class GameStack {
public:
    explicit GameStack(GameStackHeader header);

    const GameStackHeader& Header() const { return header_; }
    // How many resets have happened, the one at construction included.
    int32_t ResetVersion() const { return resetVersion_; }
    const kelvo::platform::DateTime& LastResetAtUtc() const { return lastResetAtUtc_; }

    void Reset(GameStackHeader header);

private:
    GameStackHeader header_;
    int32_t resetVersion_ = 0;
    kelvo::platform::DateTime lastResetAtUtc_;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
