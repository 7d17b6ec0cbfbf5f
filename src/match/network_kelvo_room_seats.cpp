// The seats of an online room: setting up a room, seating joining players and late joiners, returning
// players, seat requests, bot locks, pause and resume, and the autoplay switch. Every change on the master
// ends in one broadcast, which announces the seating and publishes the state.
#include <algorithm>
#include <cctype>
#include <exception>
#include <set>

#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "game_model/room_seating_logic.h"
#include "game_model/room_settings.h"
#include "match/message_banner_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;
using kelvo::platform::RoomPlayer;
using kelvo::platform::RoomTable;
using kelvo::platform::RoomValue;

namespace {

// The test a seat must pass before a human may be put on it: a bot plays it and it is not locked.
bool IsUnlockedBot(const PlayerAssignment& seat) { return seat.IsBot && seat.BotStatus == BotStatus::Unlocked; }

// A missing value and an empty text count as the same, because GetPlayFabIdFromPlayer returns an
// empty text, not a missing value, for an unknown player.
bool IsEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// The record has no actor number, account id or nickname, which marks a seat that no client in the
// room holds.
PlayerAssignment UnlockedBot(int seat) {
    PlayerAssignment record;
    record.LogicalPlayerId = seat;
    record.IsBot = true;
    record.BotStatus = BotStatus::Unlocked;
    return record;
}

// Sends a table with this one key, separately from the game snapshot that SendGameDataInternal
// writes.
void SetGamePausedProperty(kelvo::platform::IRoom& room, bool paused) {
    RoomTable property;
    property.emplace("GamePaused", RoomValue(paused));
    room.SetCustomProperties(property);
}

// "P1:3, P2:bot" for the removal lines.
std::string SeatList(const std::vector<PlayerAssignment>& seats) {
    std::vector<std::string> parts;
    for (const PlayerAssignment& seat : seats) {
        parts.push_back(Format("P{0}:{1}", seat.LogicalPlayerId,
                               seat.ActorNumber ? std::to_string(*seat.ActorNumber) : std::string("bot")));
    }
    return kelvo::platform::Join(", ", parts);
}

}  // namespace

// --- Lookups ---------------------------------------------------------------------------------------------------

kelvo::platform::IRoom* NetworkKelvo::CurrentRoomOrNone() const {
    // Gives null without a client, outside a room, or when the client has no room object, so
    // callers need only one check.
    return roomsClient_ && roomsClient_->InRoom() ? roomsClient_->CurrentRoom() : nullptr;
}

const RoomPlayer* NetworkKelvo::RoomPlayerOf(int actorNumber) const {
    const kelvo::platform::IRoom* room = CurrentRoomOrNone();
    return room ? room->GetPlayer(actorNumber) : nullptr;
}

// Finds the active holder of a seat. A player who is only pending is not found here, which is why
// AddPlayer asks for pending players separately. The pointer leads into the shared seat list, so
// adding or erasing records can invalidate it.
PlayerAssignment* NetworkKelvo::SeatOfActor(int actorNumber) const {
    for (PlayerAssignment& seat : GameData::PlayerAssignments()) {
        if (seat.ActorNumber == actorNumber) return &seat;
    }
    return nullptr;
}

// Returns the first record with this seat number. The pointer leads into the vector of seats, and
// EnsureAllSeatsAssigned may grow that vector, so look the record up again after a broadcast
// instead of keeping the pointer.
PlayerAssignment* NetworkKelvo::SeatRecord(int logicalPlayerId) const {
    for (PlayerAssignment& seat : GameData::PlayerAssignments()) {
        if (seat.LogicalPlayerId == logicalPlayerId) return &seat;
    }
    return nullptr;
}

// The id in the player's custom properties comes first. If it is absent, not a text or empty, the
// room's own user id is used, and a null player gives an empty text.
std::string NetworkKelvo::GetPlayFabIdFromPlayer(const RoomPlayer* player) {
    if (!player) return {};
    const auto found = player->CustomProperties.find("PlayFabId");
    if (found != player->CustomProperties.end()) {
        if (const std::string* id = found->second.AsText(); id && !id->empty()) return *id;
    }
    return player->UserId;
}

// --- Broadcast -------------------------------------------------------------------------------------------------

void NetworkKelvo::UpdateAndBroadcastAssignments(const std::string& reason) {
    // The order matters. Missing seats are filled first so that the event and the snapshot both
    // show a full table, then the local seat number is brought up to date. The event is queued
    // before the publication because PublishStateChange dispatches the queue before it sends the
    // state.
    if (!IsMasterPlayer()) return;
    EnsureAllSeatsAssigned();
    UpdateLocalLogicalPlayerId();
    EnqueuePlayerAssignmentsChangedEvent(reason);
    PublishStateChange("UpdateAndBroadcastAssignments");
    Log("[UpdateAndBroadcastAssignments] Completed with reason: " + reason);
}

// Missing seats are appended at the end, so the list need not be in seat order. With records for
// seats 1 and 3, the result is 1, 3, 2, 4. Code that needs a certain seat must search by
// LogicalPlayerId and not use the index.
void NetworkKelvo::EnsureAllSeatsAssigned() {
    for (int seat = 1; seat <= 4; ++seat) {
        if (SeatRecord(seat)) continue;
        GameData::PlayerAssignments().push_back(UnlockedBot(seat));
        Log(Format("[EnsureAllSeatsAssigned] Added unlocked bot for missing seat {0}", seat));
    }
}

// Keeps the seat number held by the bot front in step with the seat list after a move.
// PrintGameData, BotChange and the autoplay request read that number, so a stale one would act for
// the wrong seat.
void NetworkKelvo::UpdateLocalLogicalPlayerId() {
    if (isLocalMode || !roomsClient_) return;
    const auto local = roomsClient_->LocalPlayer();
    if (!local) return;
    const PlayerAssignment* mine = SeatOfActor(local->ActorNumber);
    // Without a seat, as for a player who is still pending, the previous number stays; there is no
    // value here for "no seat".
    if (!mine) {
        Log("[Assignments] Local player assignment not found during update (keeping previous logical id)");
        return;
    }
    const int previous = BotFront().MyLogicalPlayerId();
    if (mine->LogicalPlayerId == previous) return;
    Log(Format("[Assignments] Local logical player updated: {0} -> {1}", previous, mine->LogicalPlayerId));
    BotFront().SetMyLogicalPlayerId(mine->LogicalPlayerId);
}

// Sends the seating again without changing it. No state number is used up and no snapshot is
// written, because the queue is dispatched directly and PublishStateChange is not called.
void NetworkKelvo::RefreshPlayerAssignments() {
    Log(Format("RefreshPlayerAssignments: Re-emitting current assignments (count={0})",
               GameData::PlayerAssignments().size()));
    EnqueuePlayerAssignmentsChangedEvent("ManualRefresh");
    DispatchStateEvents("RefreshPlayerAssignments");
}

// --- Room set-up -----------------------------------------------------------------------------------------------

void NetworkKelvo::InitializeRoomWithMaster(int masterActorNumber) {
    // Sets up a new room with bots on the seats and the master on the first one, in the paused
    // state. It replaces the whole seat list, so any earlier seating is lost.
    if (!IsMasterPlayer()) return;
    Log("[InitializeRoomWithMaster] Starting consolidated room initialization");
    auto& seats = GameData::PlayerAssignments();
    seats = RoomSeatingLogic::CreateDefaultBots();
    const auto local = roomsClient_ ? roomsClient_->LocalPlayer() : std::nullopt;
    // The account id and nickname are read from this device's own player, while the actor number
    // comes from the parameter. The caller must therefore pass the local player's actor number.
    const RoomPlayer* me = local ? RoomPlayerOf(local->ActorNumber) : nullptr;
    // Relies on CreateDefaultBots returning at least one record with seat 1 in front.
    PlayerAssignment& master = seats.front();
    master.IsBot = false;
    master.ActorNumber = masterActorNumber;
    master.UserId = GetPlayFabIdFromPlayer(me);
    master.Nickname = me ? std::optional<std::string>(me->NickName) : std::nullopt;
    master.BotStatus = BotStatus::Unlocked;

    // The pause is set before the publication so that the first snapshot already carries it.
    // AddPlayer still seats newcomers directly in this state, because a paused game that has not
    // gone past the NewGame phase does not count as a match under way.
    localGamePaused = true;
    GameData::LifecycleState() = GameLifecycleState::GamePaused;
    UpdateLocalLogicalPlayerId();
    EnqueuePlayerAssignmentsChangedEvent("RoomInitializedWithMaster");
    PublishStateChange("InitializeRoomWithMaster");
    if (kelvo::platform::IRoom* room = CurrentRoomOrNone()) SetGamePausedProperty(*room, true);
    Log("[InitializeRoomWithMaster] Room initialized with master assigned to seat 1");
}

void NetworkKelvo::InitializeRoomWithDefaultBots() {
    // Only empties the list. The four bots are created by EnsureAllSeatsAssigned inside the
    // broadcast, which finds all the seats missing.
    GameData::PlayerAssignments().clear();
    Log("[InitializeRoomWithDefaultBots] Creating 4 unlocked bot seats");
    UpdateAndBroadcastAssignments("RoomInitialized");
}

// --- Seating a joining player ----------------------------------------------------------------------------------

AddPlayerResult NetworkKelvo::AddPlayer(int actorNumber) {
    // Tries the cases in a fixed order: already seated or pending, returning original player,
    // match under way, and last a free bot seat. The result tells the caller which case applied,
    // and the seating is broadcast by the method that made the change.
    auto& seats = GameData::PlayerAssignments();
    if (SeatOfActor(actorNumber)) {
        Log(Format("[AddPlayer] Actor {0} already has active assignment - skipping", actorNumber));
        return AddPlayerResult::AlreadyAssigned;
    }
    // A pending player is kept apart from the seat's active holder, so SeatOfActor does not see
    // them. Without this second check, a repeated join could ask for another seat.
    if (RoomSeatingLogic::GetPendingByActorNumber(seats, actorNumber)) {
        Log(Format("[AddPlayer] Actor {0} already pending - skipping", actorNumber));
        return AddPlayerResult::AlreadyAssigned;
    }

    // The player may be unknown to the room. The nickname is then missing and the id empty, which
    // matches no original seat, so the actor is treated as a newcomer.
    const RoomPlayer* player = RoomPlayerOf(actorNumber);
    const std::optional<std::string> nickname = player ? std::optional<std::string>(player->NickName) : std::nullopt;
    const std::string userId = GetPlayFabIdFromPlayer(player);

    // Asked before the state of the match is looked at, so a returning player gets the old seat
    // back at once, even in the middle of a deal, and does not wait as pending.
    const int original = GetOriginalSeatForNickname(nickname, userId);
    if (original >= 1) {
        Log(Format("[AddPlayer] Returning original player {0} ({1}) - reclaiming seat {2}", nickname, actorNumber,
                   original));
        ForceReclaimOriginalSeat(original, actorNumber, userId, nickname);
        return AddPlayerResult::Reclaimed;
    }

    const GameLifecycleState lifecycle = GameData::LifecycleState();
    // A missing phase counts as NewGame and gives false. A room that was just set up is paused but
    // not dealt, so its joiners are seated directly; a match paused during card play is dealt, so
    // its joiners become pending.
    const bool dealt = GameData::GamePhase().value_or(GamePhases::NewGame) > GamePhases::NewGame;
    const bool matchUnderWay = lifecycle == GameLifecycleState::GameInProgress ||
                               (lifecycle == GameLifecycleState::GamePaused && dealt);
    if (matchUnderWay) {
        // During a match the newcomer is only noted as pending on a seat.
        // MergePendingPlayersIntoActive later turns pending players into active ones.
        if (RoomSeatingLogic::TryAddPendingPlayer(seats, actorNumber, userId, nickname)) {
            Log(Format("[AddPlayer] New player {0} ({1}) added as pending", nickname, actorNumber));
            UpdateAndBroadcastAssignments("PendingPlayerAdded");
            return AddPlayerResult::AddedAsPending;
        }
        Log(Format("[AddPlayer] Failed to add player {0} as pending - no available seats", actorNumber));
        return AddPlayerResult::NoSeatAvailable;
    }

    // Numbers below 1 mean that no seat is free: the search gives -1 when the seats are held by
    // humans, locked bots or bots on active probation.
    const int seat = GetFirstUnlockedBotSeat();
    if (seat < 1) {
        Log(Format("[AddPlayer] No available seat for actor {0}", actorNumber));
        return AddPlayerResult::NoSeatAvailable;
    }
    // The seat has just been found as an unlocked bot, so neither of the early exits in
    // TryAssignPlayerToSeat applies as long as each seat has a single record.
    TryAssignPlayerToSeat(actorNumber, seat);
    return AddPlayerResult::AssignedDirectly;
}

// Searches the seating that StartGameDeal recorded and returns the seat number, or -1 before the
// first deal or without a match. Bots in that record are skipped, so a seat a bot held at the deal
// cannot be reclaimed.
int NetworkKelvo::GetOriginalSeatForNickname(const std::optional<std::string>& nickname,
                                             const std::optional<std::string>& userId) const {
    const auto& original = GameData::OriginalPlayerAssignments();
    if (original.empty()) return -1;
    for (const PlayerAssignment& record : original) {
        if (record.IsBot) continue;
        // A nickname can be taken by anyone; an account id cannot. Where the seat knows its account, only
        // that account gets it back.
        const bool matches = !IsEmpty(record.UserId) ? !IsEmpty(userId) && *userId == *record.UserId
                                                     : !IsEmpty(nickname) && record.Nickname == nickname;
        // If the record holds account "u1" and nickname "Ana", a joining "Ana" with account "u2"
        // does not match, while "u1" under any nickname does. The nickname decides only for a
        // record without an account id.
        if (!matches) continue;
        Log(Format("[GetOriginalSeatForNickname] Matched: seat {0}, nickname={1}", record.LogicalPlayerId, nickname));
        return record.LogicalPlayerId;
    }
    return -1;
}

// Gives the seat back to its original player whatever its present state: it asks neither whether a
// bot holds it nor whether that bot is locked. AddPlayer calls it only after
// GetOriginalSeatForNickname has matched the player.
void NetworkKelvo::ForceReclaimOriginalSeat(int logicalPlayerId, int actorNumber,
                                            const std::optional<std::string>& userId,
                                            const std::optional<std::string>& nickname) {
    PlayerAssignment* seat = SeatRecord(logicalPlayerId);
    if (!seat) {
        Log(Format("[ForceReclaimOriginalSeat] Seat {0} not found!", logicalPlayerId));
        return;
    }
    // A newcomer waiting for this seat gives way to the original player. If the entry stayed, a
    // later merge could still put the newcomer on the seat.
    if (seat->HasPending()) {
        Log(Format("[ForceReclaimOriginalSeat] Clearing pending player from seat {0}", logicalPlayerId));
        seat->ClearPending();
    }
    // Probation keeps GetFirstUnlockedBotSeat from offering a seat. It has no further use once the
    // original player is back, so it is cleared together with the pending entry.
    if (seat->IsOnProbation) {
        Log(Format("[ForceReclaimOriginalSeat] Clearing probation from seat {0}", logicalPlayerId));
        seat->ClearProbation();
    }
    seat->IsBot = false;
    seat->ActorNumber = actorNumber;
    seat->UserId = userId;
    seat->Nickname = nickname;
    seat->BotStatus = BotStatus::Unlocked;

    // A player matched by nickname alone now has an account id, which is added to the original
    // record. From then on GetOriginalSeatForNickname compares the id, so the same nickname with
    // another account no longer gets this seat. An id already on record is kept.
    for (PlayerAssignment& record : GameData::OriginalPlayerAssignments()) {
        if (record.LogicalPlayerId != logicalPlayerId) continue;
        if (IsEmpty(record.UserId) && !IsEmpty(userId)) {
            record.UserId = userId;
            Log(Format("[ForceReclaimOriginalSeat] Updated original assignment UserId for seat {0}", logicalPlayerId));
        }
        break;
    }
    Log(Format("[ForceReclaimOriginalSeat] Player {0} ({1}) reclaimed seat {2}", nickname, actorNumber,
               logicalPlayerId));
    UpdateAndBroadcastAssignments("OriginalPlayerReclaimed");
}

// Picks the lowest seat number by comparing the records, because the list order is not reliable
// after seats were appended. With free bots listed as 4, then 2, the answer is 2.
int NetworkKelvo::GetFirstUnlockedBotSeat() const {
    int best = -1;
    for (const PlayerAssignment& seat : GameData::PlayerAssignments()) {
        // Locked bots are kept by the table, and a seat on active probation is held back, so
        // neither is offered to a newcomer.
        if (!IsUnlockedBot(seat) || seat.HasActiveProbation()) continue;
        if (best == -1 || seat.LogicalPlayerId < best) best = seat.LogicalPlayerId;
    }
    return best;
}

// Puts an actor on a chosen seat and broadcasts the new seating. False means that the seat has no
// record or is not an unlocked bot; nothing has been changed or published then.
bool NetworkKelvo::TryAssignPlayerToSeat(int actorNumber, int logicalId) {
    PlayerAssignment* seat = SeatRecord(logicalId);
    if (!seat) {
        Log(Format("[TryAssignPlayerToSeat] No assignment at seat {0}", logicalId));
        return false;
    }
    if (!IsUnlockedBot(*seat)) {
        Log(Format("[TryAssignPlayerToSeat] Seat {0} is not an unlocked bot", logicalId));
        return false;
    }
    const RoomPlayer* player = RoomPlayerOf(actorNumber);
    const std::optional<std::string> nickname = player ? std::optional<std::string>(player->NickName) : std::nullopt;
    RoomSeatingLogic::TryAssignPlayerToSeat(GameData::PlayerAssignments(), logicalId, actorNumber,
                                            GetPlayFabIdFromPlayer(player), nickname);
    Log(Format("[TryAssignPlayerToSeat] Assigned actor {0} to seat {1}", actorNumber, logicalId));
    UpdateAndBroadcastAssignments("PlayerAssigned");
    return true;
}

// --- Late joiners ----------------------------------------------------------------------------------------------

bool NetworkKelvo::TrySwapPendingSeat(int actorNumber, int targetLogicalId) {
    // Moves a waiting player's claim to another seat. The broadcast follows only a successful
    // swap, so a refused request uses no state number.
    if (RoomSeatingLogic::TrySwapPendingSeat(GameData::PlayerAssignments(), actorNumber, targetLogicalId)) {
        Log(Format("[TrySwapPendingSeat] Swapped actor {0} to target seat {1}", actorNumber, targetLogicalId));
        UpdateAndBroadcastAssignments("PendingSeatSwapped");
        return true;
    }
    Log(Format("[TrySwapPendingSeat] Failed - target {0} not available or actor not pending", targetLogicalId));
    return false;
}

// Only asks the master for the swap; the seat list of this client stays as it is. The request
// carries just the target seat, not the actor who wants it. A local game has no master to ask and
// returns.
void NetworkKelvo::SendPendingSeatSwapRequest(int targetLogicalId) {
    Log(Format("[Phase 2] Sending pending seat swap request for seat {0}", targetLogicalId));
    if (isLocalMode) return;
    RoomTable request;
    request.emplace("targetLogicalId", RoomValue(static_cast<int32_t>(targetLogicalId)));
    RaiseRoomEvent(RoomEventCode::PendingSeatSwapRequest, RoomValue(std::move(request)),
                   kelvo::platform::RaiseEventOptions::To(kelvo::platform::ReceiverGroup::MasterClient));
}

// Does nothing, without a log line or a broadcast, when the actor was not pending, so it can be
// called for a player whose status is unknown.
void NetworkKelvo::RemovePendingPlayer(int actorNumber) {
    if (!RoomSeatingLogic::RemovePendingPlayer(GameData::PlayerAssignments(), actorNumber)) return;
    Log(Format("[RemovePendingPlayer] Removed actor {0} from pending", actorNumber));
    UpdateAndBroadcastAssignments("PendingPlayerRemoved");
}

// Returns true only if the actor was pending and has been removed. An active player cannot be
// removed this way, because RemovePendingPlayer then reports failure and the connection is left
// open.
bool NetworkKelvo::KickPendingPlayer(int actorNumber) {
    const auto local = roomsClient_ ? roomsClient_->LocalPlayer() : std::nullopt;
    if (isLocalMode || !local || !local->IsMasterClient) {
        Log("[KickPendingPlayer] Only master can kick pending players");
        return false;
    }
    if (!RoomSeatingLogic::RemovePendingPlayer(GameData::PlayerAssignments(), actorNumber)) return false;
    Log(Format("[KickPendingPlayer] Kicked pending actor {0}", actorNumber));
    UpdateAndBroadcastAssignments("PendingPlayerKicked");
    // The connection is closed after the seating has been updated, so a RemovePendingPlayer call
    // for the same actor afterwards finds nothing and does not broadcast again. An actor no longer
    // in the room has no connection to close.
    if (RoomPlayerOf(actorNumber)) roomsClient_->CloseConnection(actorNumber);
    return true;
}

// Queues the event but publishes no state, unlike the other pending operations. The caller has to
// publish afterwards, which also dispatches the queued event on the master.
void NetworkKelvo::MergePendingPlayersIntoActive() {
    RoomSeatingLogic::MergePendingIntoActive(GameData::PlayerAssignments());
    UpdateLocalLogicalPlayerId();
    EnqueuePlayerAssignmentsChangedEvent("PendingMerged");
    Log("[MergePendingPlayersIntoActive] Completed merge");
}

// --- Moving a seated player ------------------------------------------------------------------------------------

bool NetworkKelvo::TrySwapPlayerToSeat(int actorNumber, int targetId) {
    PlayerAssignment* target = SeatRecord(targetId);
    PlayerAssignment* source = SeatOfActor(actorNumber);
    if (!target || !source) {
        Log(Format("[TrySwapPlayerToSeat] Assignment not found: target={0}, source={1}", target != nullptr,
                   source != nullptr));
        return false;
    }
    // The target must be free before anything moves, so a swap cannot push another human off a
    // seat.
    if (!IsUnlockedBot(*target)) {
        Log(Format("[TrySwapPlayerToSeat] Target seat {0} is not an unlocked bot", targetId));
        return false;
    }
    // Read before the swap, because the swap rewrites the seat records and this number is needed
    // for the log line.
    const int from = source->LogicalPlayerId;
    RoomSeatingLogic::TrySwapPlayerToSeat(GameData::PlayerAssignments(), actorNumber, targetId);
    Log(Format("[TrySwapPlayerToSeat] Swapped actor {0} from seat {1} to seat {2}", actorNumber, from, targetId));
    UpdateAndBroadcastAssignments("PlayerSwapped");
    return true;
}

// The identifier is an actor number or a seat number, depending on the flag. With identifier 2 and
// the flag set, the record of actor 2 is changed; without it, the record of the human at seat 2.
// If nothing matches, nothing is published.
void NetworkKelvo::ChangeLogicalPlayerId(int identifier, int newLogicalPlayerId, bool byActorNumber) {
    PlayerAssignment* record = nullptr;
    if (byActorNumber) {
        record = SeatOfActor(identifier);
    } else {
        for (PlayerAssignment& seat : GameData::PlayerAssignments()) {
            // A bot at that seat is passed over: by seat number, only a human can be moved.
            if (seat.LogicalPlayerId == identifier && !seat.IsBot) {
                record = &seat;
                break;
            }
        }
    }
    if (!record) return;
    record->LogicalPlayerId = newLogicalPlayerId;
    UpdateLocalLogicalPlayerId();
    EnqueuePlayerAssignmentsChangedEvent("LogicalIdChanged");
    PublishStateChange("ChangeLogicalPlayerId");
}

// Asks the master for a seat and changes nothing on this client. Unlike the pending swap request
// it names the actor as well, with 0 when the local player is not known.
void NetworkKelvo::SendAssignmentRequest(int logicalPlayerId) {
    if (isLocalMode) return;
    const auto local = roomsClient_ ? roomsClient_->LocalPlayer() : std::nullopt;
    RoomTable request;
    request.emplace("actor", RoomValue(static_cast<int32_t>(local ? local->ActorNumber : 0)));
    request.emplace("logicalId", RoomValue(static_cast<int32_t>(logicalPlayerId)));
    RaiseRoomEvent(RoomEventCode::AssignmentRequest, RoomValue(std::move(request)),
                   kelvo::platform::RaiseEventOptions::To(kelvo::platform::ReceiverGroup::MasterClient));
}

// --- Bot locks -------------------------------------------------------------------------------------------------

bool NetworkKelvo::ToggleBotLockStatus(int logicalId) {
    PlayerAssignment* seat = SeatRecord(logicalId);
    if (!seat || !seat->IsBot) {
        Log(Format("[ToggleBotLockStatus] Seat {0} is not a bot", logicalId));
        return false;
    }
    // Unlocking has no conditions. Only locking is limited, by the kind of room and by the number
    // of bots already locked.
    if (seat->BotStatus == BotStatus::Locked) {
        seat->BotStatus = BotStatus::Unlocked;
        Log(Format("[ToggleBotLockStatus] Unlocked bot at seat {0}", logicalId));
    } else {
        if (IsPersistentRoom()) {
            Log("[ToggleBotLockStatus] Cannot lock - persistent room does not allow bot locking");
            return false;
        }
        // The count does not include this seat yet, so reaching the maximum already refuses. If
        // the limit were 2, the second lock would pass with a count of 1 and the third would fail
        // with a count of 2.
        if (CountLockedBots() >= RoomSettings::MAX_LOCKED_BOTS) {
            Log(Format("[ToggleBotLockStatus] Cannot lock - already at max ({0})", RoomSettings::MAX_LOCKED_BOTS));
            return false;
        }
        seat->BotStatus = BotStatus::Locked;
        Log(Format("[ToggleBotLockStatus] Locked bot at seat {0}", logicalId));
    }
    UpdateAndBroadcastAssignments("BotLockToggled");
    return true;
}

// A room is recognised as persistent by its name alone, without regard to upper or lower case.
// Such rooms do not let bots be locked, and CanStartGame accepts a single human in them.
bool NetworkKelvo::IsPersistentRoom() const {
    if (isLocalMode) return false;
    const kelvo::platform::IRoom* room = CurrentRoomOrNone();
    if (!room || room->Name().empty()) return false;
    return kelvo::platform::EqualsIgnoreCase(room->Name(), "Dravok") ||
           kelvo::platform::EqualsIgnoreCase(room->Name(), "Nelpi");
}

int NetworkKelvo::CountLockedBots() const { return RoomSeatingLogic::CountLockedBots(GameData::PlayerAssignments()); }

// --- Pause and resume ------------------------------------------------------------------------------------------

void NetworkKelvo::PauseGame(const std::string& reason) {
    if (!IsMasterPlayer()) return;
    // Set before the room is looked up, so the local pause holds even when the master is not in a
    // room. The shared lifecycle state changes only with a room.
    localGamePaused = true;
    kelvo::platform::IRoom* room = CurrentRoomOrNone();
    if (!room) {
        Log("[WARNING] PauseGame(" + reason + ") skipped - not in room");
        return;
    }
    // Must precede the broadcast, which serializes the state: otherwise the snapshot would still
    // show the game as running while the room property says it is paused.
    GameData::LifecycleState() = GameLifecycleState::GamePaused;
    Log("[PauseGame] Game paused - lifecycle state updated to GamePaused (reason: " + reason + ")");
    UpdateAndBroadcastAssignments(reason);
    SetGamePausedProperty(*room, true);
    Log("[PauseGame] Completed with reason: " + reason);
}

bool NetworkKelvo::CanStartGame() const {
    return RoomSeatingLogic::CanStartGame(GameData::PlayerAssignments(),
                                          IsPersistentRoom() ? 1 : RoomSettings::MIN_HUMANS_TO_START);
}

// Compares the present seating with the one recorded at the deal; RoomSeatingLogic makes the
// decision and neither list is changed here.
bool NetworkKelvo::CanResumeGame() const {
    return RoomSeatingLogic::CanResumeGame(&GameData::PlayerAssignments(), &GameData::OriginalPlayerAssignments());
}

bool NetworkKelvo::ContinueCountedTablePause() {
    // Finishes a table pause that was cut short when another client took over. FinishTurn counts
    // the trick and publishes before the pause, so a snapshot may hold points whose cards are
    // still on the table. Returns true if the remaining step was run here, and false if this deal
    // shows no step that was already counted.
    const std::optional<int> phase = GameData::GamePhase();
    if (phase == GamePhases::EndOfTrick) {
        // A trick counted before the snapshot was taken: its points are in the round score but its cards are
        // not in a pile yet, so the score exceeds the piles plus what was sung.
        const auto& score = GameData::PartScore();
        // FinishTurn makes the winner the current player. Until then the current player is still
        // the one who laid the fourth card, so this seat is the winner only if the check below
        // shows that the trick was counted.
        const std::optional<int> winner = GameData::CurrentPlayer();
        if (!score || !winner || GameData::PlayedDeck().Count() == 0) return false;
        int counted = 0;
        for (int points : *score) counted += points;
        // Sung points are in the round score but belong to no card, so they are added to the
        // piles' side before comparing.
        int inPiles = GameData::TotalSungPoints();
        if (const auto& piles = GameData::TeamsDecks()) {
            for (const Deck& pile : *piles) {
                for (const Card& card : pile) inPiles += Card::PointsOf(card.CardValue());
            }
        }
        // With scores 30 and 20 and piles worth 36 without singing, 50 exceeds 36 and the trick is
        // collected. Equal sums mean that the trick is not counted yet or was worth nothing, and
        // counting zero points again changes no score. The last trick always shows, because of its
        // extra 10.
        if (counted <= inPiles) return false;
        Log(Format("[Resume] Trick already counted before the snapshot - collecting it for player {0}", *winner));
        ContinueTurnEndProcessing(*winner);
        return true;
    }
    if (phase == GamePhases::RoundScoring) {
        // The deal count grows only when the next deal is prepared, so a row beyond it is this deal's.
        const auto& sheet = GameData::MatchScoreSheet();
        const int rows = sheet ? static_cast<int>(sheet->size()) : 0;
        // With a deal count of 2, a third row means that this round is already scored, while two
        // rows mean that it still has to be. A missing sheet counts as no rows.
        if (rows <= GameData::CurrentDealNumber()) return false;
        Log(Format("[Resume] Round {0} already scored before the snapshot - preparing the next deal", rows));
        ContinueRoundEndProcessing();
        return true;
    }
    return false;
}

// --- Autoplay --------------------------------------------------------------------------------------------------

void NetworkKelvo::BotChange(bool isOn) {
    Log(Format("BotChange called with isOn={0}", isOn));
    // Only the master changes the shared seat record. Other clients send a request and leave their
    // own copy as it is.
    if (!IsMasterPlayer()) {
        SendBotStatusChangeToMaster(isOn);
        return;
    }
    try {
        const int seat = BotFront().MyLogicalPlayerId();
        PlayerAssignment* record = SeatRecord(seat);
        if (!record) {
            Log(Format("No player assignment found for logical player ID {0}", seat));
            return;
        }
        // Only a wait for this seat's own human decision may be ended; the trump choice, a table pause or a
        // bot already deciding would run their step a second time.
        const bool endsWait = AwaitsHumanDecisionOf(seat);
        record->IsBot = isOn;
        EnqueuePlayerAssignmentsChangedEvent("BotStatusChanged");
        // Publishes after the event is queued, so both go out together. The caller name is on the
        // list that skips the full redraw in a local game, so renaming it here would bring that
        // redraw back.
        PublishStateChange("BotChange");
        DispatchStateEvents("BotChange");
        // Comes last, because PlayCardsPhase decides by IsBot whether the bot plays. The flag must
        // already be changed when the wait ends.
        if (endsWait) isWaitingForAction = false;
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("Error in BotChange: ") + e.what() + "\n");
    }
}

// Names the seat by its logical number, not by the actor number. A failure while sending is logged
// and not passed on, so the switch on this client does not raise an error.
void NetworkKelvo::SendBotStatusChangeToMaster(bool isBot) {
    try {
        const int seat = BotFront().MyLogicalPlayerId();
        RoomTable request;
        request.emplace("playerId", RoomValue(static_cast<int32_t>(seat)));
        request.emplace("isBot", RoomValue(isBot));
        RaiseRoomEvent(RoomEventCode::BotStatusChange, RoomValue(std::move(request)),
                       kelvo::platform::RaiseEventOptions::To(kelvo::platform::ReceiverGroup::MasterClient));
        Log(Format("Bot status change sent to master: LogicalPlayerId={0}, isBot={1}", seat, isBot));
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("Error in SendBotStatusChangeToMaster: ") + e.what() + "\n");
    }
}

// --- Seat operations that stand alone --------------------------------------------------------------------------

void NetworkKelvo::RemoveStaleAssignments() {
    const kelvo::platform::IRoom* room = CurrentRoomOrNone();
    if (!room) {
        Log("[WARNING] RemoveStaleAssignments skipped - not in room");
        return;
    }
    auto& seats = GameData::PlayerAssignments();
    const auto before = seats.size();
    // Records without an actor number go too, which includes ordinary bots, and their seats are
    // filled with new unlocked bots afterwards. A record with an actor stays only while the room
    // still knows that player.
    std::erase_if(seats, [room](const PlayerAssignment& seat) {
        return !seat.ActorNumber || room->GetPlayer(*seat.ActorNumber) == nullptr;
    });
    const auto removed = before - seats.size();
    Log(Format("RemoveStaleAssignments: {0} stale assignment(s) removed", removed));
    if (removed > 0) {
        UpdateAndBroadcastAssignments("StaleAssignmentsRemoved");
    } else {
        // With nothing removed there may still be gaps in the list, so they are filled here, but
        // without an event or a publication.
        EnsureAllSeatsAssigned();
    }
}

void NetworkKelvo::RemovePlayer(int identifier, bool byActorNumber) {
    auto& seats = GameData::PlayerAssignments();
    const auto found = std::find_if(seats.begin(), seats.end(), [&](const PlayerAssignment& seat) {
        // By seat number only a human is matched, by actor number any record with that actor.
        return byActorNumber ? seat.ActorNumber == identifier : seat.LogicalPlayerId == identifier && !seat.IsBot;
    });
    if (found == seats.end()) {
        Log(Format("RemovePlayer: No assignment found for identifier {0} (byActorNumber={1})", identifier,
                   byActorNumber));
    } else {
        // The seat number is copied first because erase invalidates the iterator.
        const int seat = found->LogicalPlayerId;
        seats.erase(found);
        Log(Format("LogicalPlayer {0} removed from assignments. Current assignments: {1}", seat, SeatList(seats)));
    }
    // Runs whether or not a record was found, so the event and the new state go out in both cases.
    // The vacated seat gets no replacement here; until one is added, PlayCardsPhase lets the bot
    // play a seat that has no record.
    UpdateLocalLogicalPlayerId();
    Log("[Assignments] Current state after removal: " + SeatList(seats));
    EnqueuePlayerAssignmentsChangedEvent("PlayerRemoved");
    PublishStateChange("RemovePlayer");
}

// Looks only at the bot and its lock. A seat on active probation counts as available here,
// although GetFirstUnlockedBotSeat passes it over.
bool NetworkKelvo::IsSeatAvailableForHuman(int logicalId) const {
    const PlayerAssignment* seat = SeatRecord(logicalId);
    return seat && IsUnlockedBot(*seat);
}

// Counts by IsBot and not by actor number, so a player who has switched autoplay on is not
// counted.
int NetworkKelvo::CountHumans() const {
    const auto& seats = GameData::PlayerAssignments();
    return static_cast<int>(
        std::count_if(seats.begin(), seats.end(), [](const PlayerAssignment& seat) { return !seat.IsBot; }));
}

void NetworkKelvo::StartGameDeal() {
    // A deep copy, so that later seat changes do not alter the record of who sat where at the
    // deal. GetOriginalSeatForNickname and CanResumeGame depend on it, and each new deal replaces
    // it.
    GameData::OriginalPlayerAssignments() = RoomSeatingLogic::DeepCopyAssignments(&GameData::PlayerAssignments());
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    // Raised before the publication so that the snapshot carries the new deal number, which
    // ContinueCountedTablePause compares with the rows of the score sheet.
    ++GameData::CurrentDealNumber();
    Log(Format("[StartGameDeal] Transitioned to GameInProgress, Deal #{0}, Snapshotted {1} original assignments",
               GameData::CurrentDealNumber(), GameData::OriginalPlayerAssignments().size()));
    PublishStateChange("StartGameDeal");
}

void NetworkKelvo::TryAddPendingPlayer(int actorNumber, const std::optional<std::string>& userId,
                                       const std::optional<std::string>& nickname) {
    // Accepts a pending player only while the game is running. A paused match is refused here,
    // whereas AddPlayer also takes pending players during a pause after the cards are dealt.
    if (GameData::LifecycleState() != GameLifecycleState::GameInProgress) {
        Log("[TryAddPendingPlayer] Cannot add pending - not in GameInProgress state");
        return;
    }
    if (RoomSeatingLogic::TryAddPendingPlayer(GameData::PlayerAssignments(), actorNumber, userId, nickname)) {
        Log(Format("[TryAddPendingPlayer] Added actor {0} as pending player", actorNumber));
        UpdateAndBroadcastAssignments("PendingPlayerAdded");
    } else {
        Log(Format("[TryAddPendingPlayer] Failed to add actor {0} - no available seats or already pending",
                   actorNumber));
    }
}

void NetworkKelvo::AssignPlayerToSlot(int actorNumber, int logicalId) {
    auto& seats = GameData::PlayerAssignments();
    // Drops the actor's earlier record first, so the actor does not end up holding two seats.
    std::erase_if(seats, [actorNumber](const PlayerAssignment& seat) { return seat.ActorNumber == actorNumber; });
    const RoomPlayer* player = RoomPlayerOf(actorNumber);
    PlayerAssignment record;
    record.LogicalPlayerId = logicalId;
    record.IsBot = false;
    record.ActorNumber = actorNumber;
    // If the room does not know the actor, the record still gets the actor number, with an empty
    // account id and no nickname.
    record.UserId = GetPlayFabIdFromPlayer(player);
    record.Nickname = player ? std::optional<std::string>(player->NickName) : std::nullopt;
    seats.push_back(std::move(record));
    PublishStateChange("AssignPlayerToSlot");
    EnqueuePlayerAssignmentsChangedEvent("SlotReassigned");
    Log(Format("Assigned player ActorNumber {0} to LogicalPlayerId {1}", actorNumber, logicalId));
}

}  // namespace kelvo_game_logic
