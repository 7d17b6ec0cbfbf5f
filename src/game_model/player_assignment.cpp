// Derived views and the pending and probation steps of a seat record.
#include "game_model/player_assignment.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;
using kelvo::platform::IsNullOrWhiteSpace;

std::string PlayerAssignment::DisplayName() const {
    const std::string named = IsNullOrWhiteSpace(Nickname) ? Format("Player {0}", LogicalPlayerId) : *Nickname;
    if (IsBot) {
        // A bot seat that still has its actor is a human's seat played by autoplay.
        if (ActorNumber) return named + " (B)";
        return Format("Bot {0}", LogicalPlayerId);
    }
    return named;
}

std::optional<std::string> PlayerAssignment::PendingDisplayName() const {
    if (!HasPending()) return std::nullopt;
    if (!IsNullOrWhiteSpace(PendingNickname)) return *PendingNickname;
    return Format("Pending {0}", LogicalPlayerId);
}

void PlayerAssignment::ClearPending() {
    PendingActorNumber.reset();
    PendingUserId.reset();
    PendingNickname.reset();
}

void PlayerAssignment::StartProbation(const std::optional<std::string>& userId,
                                      const std::optional<std::string>& nickname) {
    IsOnProbation = true;
    ProbationStartTime = kelvo::platform::Clock::UtcNow();
    ProbationUserId = userId;
    ProbationNickname = nickname;
}

void PlayerAssignment::ClearProbation() {
    IsOnProbation = false;
    ProbationStartTime.reset();
    ProbationUserId.reset();
    ProbationNickname.reset();
}

int PlayerAssignment::GetProbationSecondsRemaining() const {
    if (!IsOnProbation || !ProbationStartTime) return 0;
    const kelvo::platform::TimeSpan elapsed = kelvo::platform::Clock::UtcNow() - *ProbationStartTime;
    // Integer division cuts toward zero, as whole elapsed seconds should.
    const int64_t elapsedSeconds = elapsed.Ticks() / kelvo::platform::TimeSpan::TicksPerSecond;
    return static_cast<int>(std::max<int64_t>(0, ProbationWindowSeconds - elapsedSeconds));
}

}  // namespace kelvo_game_logic
