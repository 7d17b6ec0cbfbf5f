// The seating rules of a room over its list of seat records: counting seats of each kind, whether a match
// may start or resume, parking late joiners on bot seats and merging them in at the next deal, probation
// and returning players. Every rule changes the records in place and does nothing else.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game_model/player_assignment.h"

namespace kelvo_game_logic {

class RoomSeatingLogic {
public:
    using Seats = std::vector<PlayerAssignment>;
    using Name = std::optional<std::string>;

    static int CountLockedBots(const Seats& list);
    static int CountUnlockedBots(const Seats& list);
    static int CountHumans(const Seats& list);
    static int CountOccupiedSeats(const Seats* list);
    static int CountOccupiedSeats(const Seats& list) { return CountOccupiedSeats(&list); }
    static int CountPendingPlayers(const Seats& list);
    static int CountAvailableForPending(const Seats& list);
    static PlayerAssignment* GetPendingByActorNumber(Seats& list, int actorNumber);
    static bool IsSeatAvailableForHuman(const Seats& list, int logicalId);
    static int GetFirstUnlockedBotSeat(const Seats& list);
    static bool CanStartGame(const Seats& list, int minHumans);
    static bool CanStartGame(const Seats& list);
    static bool HasAnyProbation(const Seats& list);
    static bool AssignmentsAllowResume(const Seats* currentAssignments, const Seats* originalAssignments);
    static bool CanResumeGame(const Seats* currentAssignments, const Seats* originalAssignments);
    static PlayerAssignment* GetProbationSeatForNickname(Seats& list, const Name& nickname);
    static bool IsReturningOriginalPlayer(const Seats& current, const Seats* original, const Name& nickname);
    static bool CanReclaimSeat(Seats& current, const Seats* original, const Name& nickname);

    static Seats CreateDefaultBots();
    static bool TryAssignPlayerToSeat(Seats& list, int logicalId, int actorNumber, const Name& userId, const Name& nickname);
    static bool TrySwapPlayerToSeat(Seats& list, int actorNumber, int targetId);
    static bool ToggleBotLockStatus(Seats& list, int logicalId);
    static bool KickPlayer(Seats& list, int targetActorNumber, int callerActorNumber);
    static bool TryAddPendingPlayer(Seats& list, int actorNumber, const Name& userId, const Name& nickname);
    static bool TrySwapPendingSeat(Seats& list, int actorNumber, int targetLogicalId);
    static bool RemovePendingPlayer(Seats& list, int actorNumber);
    static void MergePendingIntoActive(Seats& list);
    static Seats DeepCopyAssignments(const Seats* list);
    static int TryReclaimSeat(Seats& current, const Seats* original, const Name& nickname, int actorNumber, const Name& userId);
    static int TryReclaimOriginalSeat(Seats& current, const Seats* original, const Name& nickname, int actorNumber, const Name& userId);
    static int ExpireProbationSeats(Seats& list);
    static std::vector<int> ClearStaleProbations(Seats& list, const std::set<std::string>& currentNicknamesInRoom);
};

}  // namespace kelvo_game_logic
