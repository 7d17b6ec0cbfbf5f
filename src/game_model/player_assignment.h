// The record of one seat of a table: who sits there (a human or a bot), whether a bot seat is locked,
// a late joiner waiting for the next deal, and a dropped player on probation who may come back.
#pragma once

#include <optional>
#include <string>

#include "game_model/bot_status.h"
#include "platform/core/time.h"

namespace kelvo_game_logic {

struct PlayerAssignment {
    // A dropped player may come back within this many seconds.
    static constexpr int ProbationWindowSeconds = 60;

    int LogicalPlayerId = 0;
    bool IsBot = false;
    std::optional<int> ActorNumber;
    std::optional<std::string> UserId;
    std::optional<std::string> Nickname;
    kelvo_game_logic::BotStatus BotStatus = kelvo_game_logic::BotStatus::Unlocked;
    std::optional<int> PendingActorNumber;
    std::optional<std::string> PendingUserId;
    std::optional<std::string> PendingNickname;
    bool IsOnProbation = false;
    std::optional<kelvo::platform::DateTime> ProbationStartTime;
    std::optional<std::string> ProbationUserId;
    std::optional<std::string> ProbationNickname;

    bool HasActiveProbation() const { return IsOnProbation && ProbationStartTime.has_value(); }
    bool HasPending() const { return PendingActorNumber.has_value(); }
    std::string DisplayName() const;
    std::optional<std::string> PendingDisplayName() const;

    void ClearPending();
    // Starts the window at the current universal time of the platform clock.
    void StartProbation(const std::optional<std::string>& userId, const std::optional<std::string>& nickname);
    void ClearProbation();
    // Whole seconds left of the window, never below 0; 0 without an active probation.
    int GetProbationSecondsRemaining() const;
};

}  // namespace kelvo_game_logic
