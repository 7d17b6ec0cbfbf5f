// Resets of the game history.
#include "telemetry/game_stack.h"

namespace kelvo_game_logic::Infrastructure::Logging {

GameStack::GameStack(GameStackHeader header) : header_(header) { Reset(std::move(header)); }

void GameStack::Reset(GameStackHeader header) {
    header_ = std::move(header);
    ++resetVersion_;
    lastResetAtUtc_ = kelvo::platform::Clock::UtcNow();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
