// The seats of an online room, as the master keeps them in GameData.PlayerAssignments: a new room, joining
// and returning players, late joiners parked for the next deal, seat requests, bot locks, pause and resume,
// the autoplay switch, and kicks and probation. Called by the lobby on the master unless noted (through the
// match controller's operations of the same names); every change on the master ends in the broadcast.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game_model/kick_reason.h"
#include "game_model/player_assignment.h"
#include "match/add_player_result.h"

namespace kelvo::platform {
struct RoomPlayer;
}  // namespace kelvo::platform

namespace kelvo_game_logic {

class GameplayEventQueue;
class IMatchHost;
class RoomLink;

class RoomSeats {
public:
    RoomSeats(IMatchHost& host, const RoomLink& link, GameplayEventQueue& events);
    RoomSeats(const RoomSeats&) = delete;
    RoomSeats& operator=(const RoomSeats&) = delete;

    // --- Lookups ------------------------------------------------------------------------------------------

    // The first seat record holding that actor, or none.
    static PlayerAssignment* SeatOfActor(int actorNumber);
    static PlayerAssignment* SeatRecord(int logicalPlayerId);
    // The player's "PlayFabId" property, else its rooms-service user id, else "" (also for none).
    static std::string GetPlayFabIdFromPlayer(const kelvo::platform::RoomPlayer* player);

    // --- Seating ------------------------------------------------------------------------------------------

    // A new room: four unlocked bots with the master on seat 1, paused.
    void InitializeRoomWithMaster(int masterActorNumber);
    // Four unlocked bots (a master switch rebuilds the seats from here).
    void InitializeRoomWithDefaultBots();
    // Master only: fills missing seats, follows the local seat, announces the seating and publishes.
    void UpdateAndBroadcastAssignments(const std::string& reason);
    void EnsureAllSeatsAssigned();
    void UpdateLocalLogicalPlayerId();
    // Re-announces the current seating on this client's bus; no master test, no publication.
    void RefreshPlayerAssignments();
    AddPlayerResult AddPlayer(int actorNumber);
    // The seat of the match's original seating that this player held, or -1. A seat recorded with an account
    // id is matched on the account id alone; the nickname counts only for a seat recorded without one.
    int GetOriginalSeatForNickname(const std::optional<std::string>& nickname,
                                   const std::optional<std::string>& userId) const;
    // The returning player takes the seat whatever holds it.
    void ForceReclaimOriginalSeat(int logicalPlayerId, int actorNumber, const std::optional<std::string>& userId,
                                  const std::optional<std::string>& nickname);
    // The lowest unlocked bot seat that is not on probation, or -1.
    int GetFirstUnlockedBotSeat() const;
    bool TryAssignPlayerToSeat(int actorNumber, int logicalId);
    bool TrySwapPlayerToSeat(int actorNumber, int targetId);
    void ChangeLogicalPlayerId(int identifier, int newLogicalPlayerId, bool byActorNumber);
    // Late joiners take their seats; announced, not published (the lobby publishes afterwards).
    void MergePendingPlayersIntoActive();
    bool TrySwapPendingSeat(int actorNumber, int targetLogicalId);
    void RemovePendingPlayer(int actorNumber);
    bool KickPendingPlayer(int actorNumber);
    bool ToggleBotLockStatus(int logicalId);
    // "Dravok" or "Nelpi" in any letter case: no bot locks, and one human may start.
    bool IsPersistentRoom() const;
    int CountLockedBots() const;

    // --- Pause, resume and autoplay ---------------------------------------------------------------------

    // Master only: pauses the match and the room with the reason.
    void PauseGame(const std::string& reason);
    // Master only: unpauses the online match and publishes it.
    void ResumeGame();
    bool CanStartGame() const;
    bool CanResumeGame() const;
    // The master's own autoplay toggle for the local seat; it ends a wait for that seat's own decision.
    void BotChange(bool isOn);

    // --- Seat operations that stand alone: each makes its own checks and its own announcement ------------

    void RemoveStaleAssignments();
    void RemovePlayer(int identifier, bool byActorNumber);
    bool IsSeatAvailableForHuman(int logicalId) const;
    int CountHumans() const;
    void StartGameDeal();
    void TryAddPendingPlayer(int actorNumber, const std::optional<std::string>& userId,
                             const std::optional<std::string>& nickname);
    void AssignPlayerToSlot(int actorNumber, int logicalId);

    // --- Kicks and probation ------------------------------------------------------------------------------

    // Master only. A manual kick gives the seat to a bot at once; a timeout keeps it on probation.
    bool KickPlayer(int actorNumber, KickReason reason);
    void ReplacePlayerWithBot(int actorNumber);
    // The seat kept on probation, or -1.
    int StartProbationForPlayer(int actorNumber);
    // The lobby's timer decides that the time is over; the time itself is not checked here.
    void ExpireProbation(int logicalPlayerId);
    void CancelProbation(int logicalPlayerId);
    // Ends the probations of players no longer in the room; the seats cleared.
    std::vector<int> ClearStaleProbations();

private:
    IMatchHost& host_;
    const RoomLink& link_;
    GameplayEventQueue& events_;
};

}  // namespace kelvo_game_logic
