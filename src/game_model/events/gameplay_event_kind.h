// The kind of a gameplay event record. The values are fixed because the binary envelope carries them.
#pragma once

#include <cstdint>

namespace kelvo_game_logic::Infrastructure::Events {

enum class GameplayEventKind : uint8_t {
    MatchStarted = 1,
    RoundStarted = 2,
    EngagementDeclared = 3,
    EngagementResolved = 4,
    TrumpChosen = 5,
    CardsDealt = 6,
    CardPlayed = 7,
    TrickWon = 8,
    RoundScoreUpdated = 9,
    ActivePlayerChanged = 10,
    ScoreSummaryUpdated = 11,
    RoundEnded = 12,
    PlayerAssignmentsChanged = 13,
    SingDeclared = 14,
    TrumpSelectionOpened = 15,
    MatchEnded = 16,
};

}  // namespace kelvo_game_logic::Infrastructure::Events
