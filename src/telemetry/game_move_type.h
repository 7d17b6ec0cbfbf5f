// The kinds of move the game history records, with the numbers its digests and exports use.
#pragma once

#include <cstdint>

namespace kelvo_game_logic::Infrastructure::Logging {

// Some kinds are defined for the history's format and never written by the recorder.
enum class GameMoveType : int32_t {
    GameStart = 0,
    EngagementDeclared = 1,
    TrickChoiceMade = 2,
    CardPlayed = 3,
    TrickWon = 4,
    ScoreChanged = 5,
    SingDeclared = 6,
    PlayerAssignmentsChanged = 7,
    EngagementTrailUpdated = 8,
    ActiveEngagementChanged = 9,
    RoundWrapped = 10,
    GameCompleted = 11,
    MatchStarted = 12,
    RoundStarted = 13,
    CardsDealt = 14,
    ActivePlayerChanged = 15,
    RoundScoreUpdated = 16,
    RoundEnded = 17,
    ScoreSummaryUpdated = 18,
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
