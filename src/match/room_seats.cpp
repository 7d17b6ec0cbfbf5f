// The seats of an online room on the master: setting up a room, seating joining players and late joiners,
// returning players, seat requests, bot locks, pause and resume, the autoplay switch, and kicks and
// probation: a kicked player's seat goes to a bot at once; a player who timed out or dropped out keeps the
// seat on probation for 60 seconds (the lobby runs the timer), while a bot plays it. Every change on the
// master ends in one broadcast, which announces the seating and publishes the state.
#include "match/room_seats.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>

#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "game_model/room_seating_logic.h"
#include "game_model/room_settings.h"
#include "match/bot_front_locator.h"
#include "match/gameplay_event_queue.h"
#include "match/i_match_host.h"
#include "match/message_banner_locator.h"
#include "match/room_link.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;
using kelvo::platform::RoomArray;
using kelvo::platform::RoomPlayer;
using kelvo::platform::RoomTable;
using kelvo::platform::RoomValue;
using kelvo_ui::MessageKey;

namespace {

void Log(std::string_view message) { kelvo::platform::Log::Info(message); }

}  // namespace

RoomSeats::RoomSeats(IMatchHost& host, const RoomLink& link, GameplayEventQueue& events)
    : host_(host), link_(link), events_(events) {}

namespace {

// A bot seat free for a human: unlocked, and no human holds it (a human on autoplay keeps the seat).
bool IsUnlockedBot(const PlayerAssignment& seat) {
    // BotStatus alone does not make a seat free: BotChange sets IsBot on a human's record and
    // leaves the actor number in place, so the last test is what keeps a joining player out of
    // that seat.
    return seat.IsBot && seat.BotStatus == BotStatus::Unlocked && !seat.ActorNumber.has_value();
}

bool IsEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

PlayerAssignment UnlockedBot(int seat) {
    PlayerAssignment record;
    record.LogicalPlayerId = seat;
    record.IsBot = true;
    record.BotStatus = BotStatus::Unlocked;
    return record;
}

// PauseGame and InitializeRoomWithMaster write the pause flag of the room through here, while
// ResumeGame builds the same one-entry table itself, so a change of the key has to be made in both
// places.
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

PlayerAssignment* RoomSeats::SeatOfActor(int actorNumber) {
    // An empty actor number equals no integer, so bot seats never match, and neither does a late
    // joiner who is still pending, because that player is not in ActorNumber. The pointer goes
    // into the seat vector and is good only until a record is added or erased.
    for (PlayerAssignment& seat : GameData::PlayerAssignments()) {
        if (seat.ActorNumber == actorNumber) return &seat;
    }
    return nullptr;
}

// The first record with the number wins, so the lookup counts on seat numbers being unique. As
// with SeatOfActor, the pointer does not outlive an insertion or removal in the list.
PlayerAssignment* RoomSeats::SeatRecord(int logicalPlayerId) {
    for (PlayerAssignment& seat : GameData::PlayerAssignments()) {
        if (seat.LogicalPlayerId == logicalPlayerId) return &seat;
    }
    return nullptr;
}

// A non-empty text in the PlayFabId property wins over the UserId of the room player; a property
// that is missing, empty or not a text falls through to UserId. No player gives an empty string,
// which IsEmpty later treats as no account at all.
std::string RoomSeats::GetPlayFabIdFromPlayer(const RoomPlayer* player) {
    if (!player) return {};
    const auto found = player->CustomProperties.find("PlayFabId");
    if (found != player->CustomProperties.end()) {
        if (const std::string* id = found->second.AsText(); id && !id->empty()) return *id;
    }
    return player->UserId;
}

// --- Broadcast -------------------------------------------------------------------------------------------------

void RoomSeats::UpdateAndBroadcastAssignments(const std::string& reason) {
    // Callers change the seats first and then come here. The gaps are filled and the local seat
    // number is brought up to date before the event is queued, so its listeners meet a full table.
    // The event is only queued, not dispatched. Filling gaps can grow the vector, so a
    // PlayerAssignment pointer taken before this call must not be used after it.
    if (!link_.IsMasterPlayer()) return;
    EnsureAllSeatsAssigned();
    UpdateLocalLogicalPlayerId();
    events_.EnqueuePlayerAssignmentsChangedEvent(reason);
    host_.PublishStateChange("UpdateAndBroadcastAssignments");
    Log("[UpdateAndBroadcastAssignments] Completed with reason: " + reason);
}

// Keeps the rule that seats 1 to 4 each have a record. With records for seats 1 and 3 it appends 2
// and then 4, giving the order 1, 3, 2, 4, so code that needs the lowest seat must compare numbers
// and not rely on list order.
void RoomSeats::EnsureAllSeatsAssigned() {
    for (int seat = 1; seat <= 4; ++seat) {
        if (SeatRecord(seat)) continue;
        GameData::PlayerAssignments().push_back(UnlockedBot(seat));
        Log(Format("[EnsureAllSeatsAssigned] Added unlocked bot for missing seat {0}", seat));
    }
}

// Copies the seat number of this client from the room's seating to the BotFrontLocator front. A
// client without a seat, such as a late joiner still pending, keeps its earlier number, and the
// setter is called only when the number really differs.
void RoomSeats::UpdateLocalLogicalPlayerId() {
    if (link_.IsLocalMode()) return;
    const auto local = link_.LocalPlayer();
    if (!local) return;
    const PlayerAssignment* mine = SeatOfActor(local->ActorNumber);
    if (!mine) {
        Log("[Assignments] Local player assignment not found during update (keeping previous logical id)");
        return;
    }
    const int previous = BotFrontLocator::Current().MyLogicalPlayerId();
    if (mine->LogicalPlayerId == previous) return;
    Log(Format("[Assignments] Local logical player updated: {0} -> {1}", previous, mine->LogicalPlayerId));
    BotFrontLocator::Current().SetMyLogicalPlayerId(mine->LogicalPlayerId);
}

// Changes no seat and publishes no state. Unlike the other methods that queue this event, except
// BotChange, it also dispatches at once, so listeners have handled the event when the call
// returns.
void RoomSeats::RefreshPlayerAssignments() {
    Log(Format("RefreshPlayerAssignments: Re-emitting current assignments (count={0})",
               GameData::PlayerAssignments().size()));
    events_.EnqueuePlayerAssignmentsChangedEvent("ManualRefresh");
    events_.DispatchStateEvents("RefreshPlayerAssignments");
}

// --- Room set-up -----------------------------------------------------------------------------------------------

void RoomSeats::InitializeRoomWithMaster(int masterActorNumber) {
    if (!link_.IsMasterPlayer()) return;
    Log("[InitializeRoomWithMaster] Starting consolidated room initialization");
    auto& seats = GameData::PlayerAssignments();
    // The default seating is four bots' worth of records in which the first stands for seat 1;
    // that record is then turned into the master's. The actor number comes from the argument, but
    // account and nickname come from this client's own room entry, so the caller has to pass its
    // own actor number.
    seats = RoomSeatingLogic::CreateDefaultBots();
    const auto local = link_.LocalPlayer();
    const RoomPlayer* me = local ? link_.RoomPlayerOf(local->ActorNumber) : nullptr;
    PlayerAssignment& master = seats.front();
    master.IsBot = false;
    master.ActorNumber = masterActorNumber;
    master.UserId = GetPlayFabIdFromPlayer(me);
    master.Nickname = me ? std::optional<std::string>(me->NickName) : std::nullopt;
    master.BotStatus = BotStatus::Unlocked;

    // A new room begins paused. The pause state and the lifecycle are set before the publish, so
    // that the first published state already shows the pause. With no deal yet, AddPlayer still
    // seats joiners directly in this state.
    host_.SetLocalPauseState(true);
    GameData::LifecycleState() = GameLifecycleState::GamePaused;
    UpdateLocalLogicalPlayerId();
    events_.EnqueuePlayerAssignmentsChangedEvent("RoomInitializedWithMaster");
    host_.PublishStateChange("InitializeRoomWithMaster");
    if (kelvo::platform::IRoom* room = link_.CurrentRoomOrNone()) SetGamePausedProperty(*room, true);
    Log("[InitializeRoomWithMaster] Room initialized with master assigned to seat 1");
}

// Only empties the list; the four bots come from EnsureAllSeatsAssigned inside the broadcast, and
// that part runs on the master only.
void RoomSeats::InitializeRoomWithDefaultBots() {
    GameData::PlayerAssignments().clear();
    Log("[InitializeRoomWithDefaultBots] Creating 4 unlocked bot seats");
    UpdateAndBroadcastAssignments("RoomInitialized");
}

// --- Seating a joining player ----------------------------------------------------------------------------------

AddPlayerResult RoomSeats::AddPlayer(int actorNumber) {
    // The order of the tests decides the outcome. An actor already seated or pending is left
    // alone, which makes a repeated join harmless. A returning player is looked up next, before
    // the match state, and so gets the old seat back even in mid-deal. Only then does a running
    // match send a newcomer to the pending list, and otherwise the player is seated at once.
    auto& seats = GameData::PlayerAssignments();
    if (SeatOfActor(actorNumber)) {
        Log(Format("[AddPlayer] Actor {0} already has active assignment - skipping", actorNumber));
        return AddPlayerResult::AlreadyAssigned;
    }
    if (RoomSeatingLogic::GetPendingByActorNumber(seats, actorNumber)) {
        Log(Format("[AddPlayer] Actor {0} already pending - skipping", actorNumber));
        return AddPlayerResult::AlreadyAssigned;
    }

    const RoomPlayer* player = link_.RoomPlayerOf(actorNumber);
    const std::optional<std::string> nickname = player ? std::optional<std::string>(player->NickName) : std::nullopt;
    const std::string userId = GetPlayFabIdFromPlayer(player);

    const int original = GetOriginalSeatForNickname(nickname, userId);
    if (original >= 1) {
        Log(Format("[AddPlayer] Returning original player {0} ({1}) - reclaiming seat {2}", nickname, actorNumber,
                   original));
        ForceReclaimOriginalSeat(original, actorNumber, userId, nickname);
        return AddPlayerResult::Reclaimed;
    }

    const GameLifecycleState lifecycle = GameData::LifecycleState();
    // A pause alone does not mean a match is running, since a new room is paused too. A missing
    // phase counts as NewGame: paused with no phase gives dealt = false and a direct seat, while
    // paused in a later phase gives true and a pending place.
    const bool dealt = GameData::GamePhase().value_or(GamePhases::NewGame) > GamePhases::NewGame;
    const bool matchUnderWay = lifecycle == GameLifecycleState::GameInProgress ||
                               (lifecycle == GameLifecycleState::GamePaused && dealt);
    if (matchUnderWay) {
        if (RoomSeatingLogic::TryAddPendingPlayer(seats, actorNumber, userId, nickname)) {
            Log(Format("[AddPlayer] New player {0} ({1}) added as pending", nickname, actorNumber));
            UpdateAndBroadcastAssignments("PendingPlayerAdded");
            return AddPlayerResult::AddedAsPending;
        }
        Log(Format("[AddPlayer] Failed to add player {0} as pending - no available seats", actorNumber));
        return AddPlayerResult::NoSeatAvailable;
    }

    // The seat found here has passed the same IsUnlockedBot test that TryAssignPlayerToSeat makes
    // again, with nothing changed in between, which is why the result of that call is not looked
    // at.
    const int seat = GetFirstUnlockedBotSeat();
    if (seat < 1) {
        Log(Format("[AddPlayer] No available seat for actor {0}", actorNumber));
        return AddPlayerResult::NoSeatAvailable;
    }
    TryAssignPlayerToSeat(actorNumber, seat);
    return AddPlayerResult::AssignedDirectly;
}

// Searches the snapshot StartGameDeal took, not the current seats, because a player who left is no
// longer in those. Before the first snapshot the answer is -1. If seat 2 was stored with account
// A, a joiner with the same nickname but account B gets -1; had seat 2 been stored without an
// account, the nickname would be enough.
int RoomSeats::GetOriginalSeatForNickname(const std::optional<std::string>& nickname,
                                             const std::optional<std::string>& userId) const {
    const auto& original = GameData::OriginalPlayerAssignments();
    if (original.empty()) return -1;
    for (const PlayerAssignment& record : original) {
        if (record.IsBot) continue;
        // A nickname can be taken by anyone; an account id cannot. Where the seat knows its account, only
        // that account gets it back.
        const bool matches = !IsEmpty(record.UserId) ? !IsEmpty(userId) && *userId == *record.UserId
                                                     : !IsEmpty(nickname) && record.Nickname == nickname;
        if (!matches) continue;
        Log(Format("[GetOriginalSeatForNickname] Matched: seat {0}, nickname={1}", record.LogicalPlayerId, nickname));
        return record.LogicalPlayerId;
    }
    return -1;
}

// Puts the returning player in the seat without asking whether it is free. A late joiner pending
// on it loses that place, a running probation ends, and a lock set on the bot meanwhile is lifted.
// Probation is cleared here so that a later ExpireProbation for this seat finds nothing to expire.
void RoomSeats::ForceReclaimOriginalSeat(int logicalPlayerId, int actorNumber,
                                            const std::optional<std::string>& userId,
                                            const std::optional<std::string>& nickname) {
    PlayerAssignment* seat = SeatRecord(logicalPlayerId);
    if (!seat) {
        Log(Format("[ForceReclaimOriginalSeat] Seat {0} not found!", logicalPlayerId));
        return;
    }
    if (seat->HasPending()) {
        Log(Format("[ForceReclaimOriginalSeat] Clearing pending player from seat {0}", logicalPlayerId));
        seat->ClearPending();
    }
    if (seat->IsOnProbation) {
        Log(Format("[ForceReclaimOriginalSeat] Clearing probation from seat {0}", logicalPlayerId));
        seat->ClearProbation();
    }
    seat->IsBot = false;
    seat->ActorNumber = actorNumber;
    seat->UserId = userId;
    seat->Nickname = nickname;
    seat->BotStatus = BotStatus::Unlocked;

    // A seat whose snapshot had no account was matched by nickname. Storing the account now means
    // the next return to this seat is decided by account, and the nickname alone no longer
    // suffices. An account already stored is not overwritten.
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

// A seat in active probation looks like any unlocked bot, so it is passed over here to keep it for
// the player who may come back. With records in the order 3, 1 on probation, 2, the result goes
// from 3 to 2, and 1 is never taken. No free seat gives -1.
int RoomSeats::GetFirstUnlockedBotSeat() const {
    int best = -1;
    for (const PlayerAssignment& seat : GameData::PlayerAssignments()) {
        if (!IsUnlockedBot(seat) || seat.HasActiveProbation()) continue;
        if (best == -1 || seat.LogicalPlayerId < best) best = seat.LogicalPlayerId;
    }
    return best;
}

// Refuses a missing seat, a locked bot and a seat held by a human, on autoplay or not. An actor
// the room does not list is still seated, with an empty account and no nickname. Success ends in a
// broadcast, so callers need none of their own.
bool RoomSeats::TryAssignPlayerToSeat(int actorNumber, int logicalId) {
    PlayerAssignment* seat = SeatRecord(logicalId);
    if (!seat) {
        Log(Format("[TryAssignPlayerToSeat] No assignment at seat {0}", logicalId));
        return false;
    }
    if (!IsUnlockedBot(*seat)) {
        Log(Format("[TryAssignPlayerToSeat] Seat {0} is not an unlocked bot", logicalId));
        return false;
    }
    const RoomPlayer* player = link_.RoomPlayerOf(actorNumber);
    const std::optional<std::string> nickname = player ? std::optional<std::string>(player->NickName) : std::nullopt;
    RoomSeatingLogic::TryAssignPlayerToSeat(GameData::PlayerAssignments(), logicalId, actorNumber,
                                            GetPlayFabIdFromPlayer(player), nickname);
    Log(Format("[TryAssignPlayerToSeat] Assigned actor {0} to seat {1}", actorNumber, logicalId));
    UpdateAndBroadcastAssignments("PlayerAssigned");
    return true;
}

// --- Late joiners ----------------------------------------------------------------------------------------------

bool RoomSeats::TrySwapPendingSeat(int actorNumber, int targetLogicalId) {
    // The pending player moves only if the target can take them, and the broadcast follows only a
    // move that was made. A refusal leaves nothing to announce, and the caller learns of it from
    // the false.
    if (RoomSeatingLogic::TrySwapPendingSeat(GameData::PlayerAssignments(), actorNumber, targetLogicalId)) {
        Log(Format("[TrySwapPendingSeat] Swapped actor {0} to target seat {1}", actorNumber, targetLogicalId));
        UpdateAndBroadcastAssignments("PendingSeatSwapped");
        return true;
    }
    Log(Format("[TrySwapPendingSeat] Failed - target {0} not available or actor not pending", targetLogicalId));
    return false;
}

void RoomSeats::RemovePendingPlayer(int actorNumber) {
    if (!RoomSeatingLogic::RemovePendingPlayer(GameData::PlayerAssignments(), actorNumber)) return;
    Log(Format("[RemovePendingPlayer] Removed actor {0} from pending", actorNumber));
    UpdateAndBroadcastAssignments("PendingPlayerRemoved");
}

// Asks for an online master explicitly, since IsMasterPlayer is also true at a local table, where
// there is no connection to close. False also covers an actor who was not pending; a seated player
// goes through KickPlayer.
bool RoomSeats::KickPendingPlayer(int actorNumber) {
    const auto local = link_.LocalPlayer();
    if (link_.IsLocalMode() || !local || !local->IsMasterClient) {
        Log("[KickPendingPlayer] Only master can kick pending players");
        return false;
    }
    if (!RoomSeatingLogic::RemovePendingPlayer(GameData::PlayerAssignments(), actorNumber)) return false;
    Log(Format("[KickPendingPlayer] Kicked pending actor {0}", actorNumber));
    UpdateAndBroadcastAssignments("PendingPlayerKicked");
    // Finding the member proves that there is a client and that it is in a room, so RoomsClient
    // needs no null test. An actor who has already left needs no closing. The pending place was
    // removed and announced before this point.
    if (link_.RoomPlayerOf(actorNumber)) link_.RoomsClient()->CloseConnection(actorNumber);
    return true;
}

// A merge can give this client its seat, so the local number is refreshed before the event is
// queued. Unlike UpdateAndBroadcastAssignments, this neither tests for the master nor publishes
// the state; both are left to the caller.
void RoomSeats::MergePendingPlayersIntoActive() {
    RoomSeatingLogic::MergePendingIntoActive(GameData::PlayerAssignments());
    UpdateLocalLogicalPlayerId();
    events_.EnqueuePlayerAssignmentsChangedEvent("PendingMerged");
    Log("[MergePendingPlayersIntoActive] Completed merge");
}

// --- Moving a seated player ------------------------------------------------------------------------------------

bool RoomSeats::TrySwapPlayerToSeat(int actorNumber, int targetId) {
    // The target must be a free bot, so two humans cannot trade places this way, and a human on
    // autoplay is not moved out. An actor who is only pending has no source seat and is refused;
    // that player's request goes through TrySwapPendingSeat.
    PlayerAssignment* target = SeatRecord(targetId);
    PlayerAssignment* source = SeatOfActor(actorNumber);
    if (!target || !source) {
        Log(Format("[TrySwapPlayerToSeat] Assignment not found: target={0}, source={1}", target != nullptr,
                   source != nullptr));
        return false;
    }
    if (!IsUnlockedBot(*target)) {
        Log(Format("[TrySwapPlayerToSeat] Target seat {0} is not an unlocked bot", targetId));
        return false;
    }
    // Read before the swap, because afterwards the record behind source may no longer describe the
    // seat the player left, and the log line needs that number.
    const int from = source->LogicalPlayerId;
    RoomSeatingLogic::TrySwapPlayerToSeat(GameData::PlayerAssignments(), actorNumber, targetId);
    Log(Format("[TrySwapPlayerToSeat] Swapped actor {0} from seat {1} to seat {2}", actorNumber, from, targetId));
    UpdateAndBroadcastAssignments("PlayerSwapped");
    return true;
}

// The identifier is an actor number or a seat number, depending on the flag; by seat number only a
// record not marked as a bot is taken. Just that one record is renumbered, so keeping the seat
// numbers unique is up to the caller.
void RoomSeats::ChangeLogicalPlayerId(int identifier, int newLogicalPlayerId, bool byActorNumber) {
    PlayerAssignment* record = nullptr;
    if (byActorNumber) {
        record = SeatOfActor(identifier);
    } else {
        for (PlayerAssignment& seat : GameData::PlayerAssignments()) {
            if (seat.LogicalPlayerId == identifier && !seat.IsBot) {
                record = &seat;
                break;
            }
        }
    }
    if (!record) return;
    record->LogicalPlayerId = newLogicalPlayerId;
    UpdateLocalLogicalPlayerId();
    events_.EnqueuePlayerAssignmentsChangedEvent("LogicalIdChanged");
    host_.PublishStateChange("ChangeLogicalPlayerId");
}

// --- Bot locks -------------------------------------------------------------------------------------------------

bool RoomSeats::ToggleBotLockStatus(int logicalId) {
    // Unlocking has no condition beyond the seat being a bot, so a locked seat can be opened even
    // when the limit is reached. Only locking is held to the room type and the limit.
    PlayerAssignment* seat = SeatRecord(logicalId);
    if (!seat || !seat->IsBot) {
        Log(Format("[ToggleBotLockStatus] Seat {0} is not a bot", logicalId));
        return false;
    }
    if (seat->BotStatus == BotStatus::Locked) {
        seat->BotStatus = BotStatus::Unlocked;
        Log(Format("[ToggleBotLockStatus] Unlocked bot at seat {0}", logicalId));
    } else {
        if (IsPersistentRoom()) {
            Log("[ToggleBotLockStatus] Cannot lock - persistent room does not allow bot locking");
            return false;
        }
        // The count does not include this seat yet, which is why reaching the limit is already a
        // refusal: with one fewer than MAX_LOCKED_BOTS locked, this lock is allowed and fills the
        // limit, and the next one is refused.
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

// A room is persistent by its name alone, compared without regard to case, so "dravok" counts as
// well. The answer has two effects in this class: bots cannot be locked there, and CanStartGame is
// content with one human.
bool RoomSeats::IsPersistentRoom() const {
    if (link_.IsLocalMode()) return false;
    const kelvo::platform::IRoom* room = link_.CurrentRoomOrNone();
    if (!room || room->Name().empty()) return false;
    return kelvo::platform::EqualsIgnoreCase(room->Name(), "Dravok") ||
           kelvo::platform::EqualsIgnoreCase(room->Name(), "Nelpi");
}

int RoomSeats::CountLockedBots() const { return RoomSeatingLogic::CountLockedBots(GameData::PlayerAssignments()); }

// --- Pause and resume ------------------------------------------------------------------------------------------

void RoomSeats::PauseGame(const std::string& reason) {
    // The local pause state is set before the room is looked for, so outside a room the pause
    // still takes hold on this client, while the lifecycle, the seats and the room property stay
    // as they are. In a room the lifecycle changes before the broadcast, so that the state
    // published there is already paused.
    if (!link_.IsMasterPlayer()) return;
    host_.SetLocalPauseState(true);
    kelvo::platform::IRoom* room = link_.CurrentRoomOrNone();
    if (!room) {
        Log("[WARNING] PauseGame(" + reason + ") skipped - not in room");
        return;
    }
    GameData::LifecycleState() = GameLifecycleState::GamePaused;
    Log("[PauseGame] Game paused - lifecycle state updated to GamePaused (reason: " + reason + ")");
    UpdateAndBroadcastAssignments(reason);
    SetGamePausedProperty(*room, true);
    Log("[PauseGame] Completed with reason: " + reason);
}

// Mirrors PauseGame: the local pause ends even without a room, and the lifecycle changes before
// the publish. CanResumeGame is not consulted here, so a caller that depends on its answer has to
// ask first.
void RoomSeats::ResumeGame() {
    if (!link_.IsMasterPlayer()) return;
    host_.SetLocalPauseState(false);
    kelvo::platform::IRoom* room = link_.RoomsClient() ? link_.RoomsClient()->CurrentRoom() : nullptr;
    if (!room) {
        Log("[WARNING] ResumeGame() skipped - not in room");
        return;
    }
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    Log("[ResumeGame] Game resumed - lifecycle state updated to GameInProgress");
    host_.PublishStateChange("ResumeGame");
    kelvo::platform::RoomTable paused;
    paused.emplace("GamePaused", kelvo::platform::RoomValue(false));
    room->SetCustomProperties(paused);
    // Clears the whole banner queue, which includes the notice StartProbationForPlayer puts up
    // when a player leaves.
    if (IMessageBanner* banner = MessageBannerLocator::Instance()) banner->ClearAll();
    Log("[ResumeGame] Completed");
}

bool RoomSeats::CanStartGame() const {
    return RoomSeatingLogic::CanStartGame(GameData::PlayerAssignments(),
                                          IsPersistentRoom() ? 1 : RoomSettings::MIN_HUMANS_TO_START);
}

// Needs the snapshot of the last deal as well as the current seats, so its answer depends on
// StartGameDeal having recorded who was playing.
bool RoomSeats::CanResumeGame() const {
    return RoomSeatingLogic::CanResumeGame(&GameData::PlayerAssignments(), &GameData::OriginalPlayerAssignments());
}

// --- Autoplay --------------------------------------------------------------------------------------------------

void RoomSeats::BotChange(bool isOn) {
    // Switches autoplay for the seat of this client, whether or not it is the master. The catch
    // keeps a failure in the host or in an event listener from reaching the caller; a flag already
    // changed by then stays changed.
    try {
        const int seat = BotFrontLocator::Current().MyLogicalPlayerId();
        PlayerAssignment* record = SeatRecord(seat);
        if (!record) {
            Log(Format("No player assignment found for logical player ID {0}", seat));
            return;
        }
        // Only a wait for this seat's own human decision may be ended; the trump choice, a table pause or a
        // bot already deciding would run their step a second time.
        const bool endsWait = host_.AwaitsHumanDecisionOf(seat);
        // Only the flag changes. Actor number, account and nickname remain in the record, so the
        // seat still belongs to the player and switching autoplay off needs no more than resetting
        // the flag. The wait was examined above while the record still showed who was to decide.
        record->IsBot = isOn;
        events_.EnqueuePlayerAssignmentsChangedEvent("BotStatusChanged");
        host_.PublishStateChange("BotChange");
        events_.DispatchStateEvents("BotChange");
        // Released last, after the state is published and the event dispatched, so that whatever
        // continues from the wait finds the new flag and listeners that already know of it.
        if (endsWait) host_.SetWaitingForAction(false);
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("Error in BotChange: ") + e.what() + "\n");
    }
}

// --- Seat operations that stand alone --------------------------------------------------------------------------

void RoomSeats::RemoveStaleAssignments() {
    const kelvo::platform::IRoom* room = link_.CurrentRoomOrNone();
    if (!room) {
        Log("[WARNING] RemoveStaleAssignments skipped - not in room");
        return;
    }
    auto& seats = GameData::PlayerAssignments();
    const auto before = seats.size();
    // A record without an actor counts as stale too, so bots are removed along with players who
    // left, and EnsureAllSeatsAssigned puts new unlocked bots in their place. With actor 3 on seat
    // 1, bots on 2 and 4 and a departed actor 5 on seat 3, three records go, seat 1 stays, and
    // seats 2 to 4 are created again.
    std::erase_if(seats, [room](const PlayerAssignment& seat) {
        return !seat.ActorNumber || room->GetPlayer(*seat.ActorNumber) == nullptr;
    });
    const auto removed = before - seats.size();
    Log(Format("RemoveStaleAssignments: {0} stale assignment(s) removed", removed));
    if (removed > 0) {
        UpdateAndBroadcastAssignments("StaleAssignmentsRemoved");
    } else {
        EnsureAllSeatsAssigned();
    }
}

// Erases the record instead of handing the seat to a bot as ReplacePlayerWithBot does, so the seat
// has no record until EnsureAllSeatsAssigned next runs. An identifier that matches nothing still
// leads to the event and the publish.
void RoomSeats::RemovePlayer(int identifier, bool byActorNumber) {
    auto& seats = GameData::PlayerAssignments();
    const auto found = std::find_if(seats.begin(), seats.end(), [&](const PlayerAssignment& seat) {
        return byActorNumber ? seat.ActorNumber == identifier : seat.LogicalPlayerId == identifier && !seat.IsBot;
    });
    if (found == seats.end()) {
        Log(Format("RemovePlayer: No assignment found for identifier {0} (byActorNumber={1})", identifier,
                   byActorNumber));
    } else {
        // Taken before the erase, which makes the iterator invalid.
        const int seat = found->LogicalPlayerId;
        seats.erase(found);
        Log(Format("LogicalPlayer {0} removed from assignments. Current assignments: {1}", seat, SeatList(seats)));
    }
    UpdateLocalLogicalPlayerId();
    Log("[Assignments] Current state after removal: " + SeatList(seats));
    events_.EnqueuePlayerAssignmentsChangedEvent("PlayerRemoved");
    host_.PublishStateChange("RemovePlayer");
}

bool RoomSeats::IsSeatAvailableForHuman(int logicalId) const {
    const PlayerAssignment* seat = SeatRecord(logicalId);
    return seat && IsUnlockedBot(*seat);
}

// Goes by the flag and not by the actor number, so a player on autoplay is not counted.
int RoomSeats::CountHumans() const {
    const auto& seats = GameData::PlayerAssignments();
    return static_cast<int>(
        std::count_if(seats.begin(), seats.end(), [](const PlayerAssignment& seat) { return !seat.IsBot; }));
}

// Records who sits where at the deal, as a deep copy, so that later kicks and replacements leave
// it unchanged. GetOriginalSeatForNickname and CanResumeGame read it. Each deal replaces the copy,
// so pending players have to be merged before this call to be recognised as original players of
// the deal.
void RoomSeats::StartGameDeal() {
    GameData::OriginalPlayerAssignments() = RoomSeatingLogic::DeepCopyAssignments(&GameData::PlayerAssignments());
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    ++GameData::CurrentDealNumber();
    Log(Format("[StartGameDeal] Transitioned to GameInProgress, Deal #{0}, Snapshotted {1} original assignments",
               GameData::CurrentDealNumber(), GameData::OriginalPlayerAssignments().size()));
    host_.PublishStateChange("StartGameDeal");
}

// Stricter than the pending branch of AddPlayer: only GameInProgress is accepted, and a match
// paused after the deal is refused here, though AddPlayer would take the newcomer as pending.
void RoomSeats::TryAddPendingPlayer(int actorNumber, const std::optional<std::string>& userId,
                                       const std::optional<std::string>& nickname) {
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

void RoomSeats::AssignPlayerToSlot(int actorNumber, int logicalId) {
    auto& seats = GameData::PlayerAssignments();
    // Drops a seat the actor already holds, so that the new record is the actor's only one. The
    // seat left behind is not given a bot here; that waits for EnsureAllSeatsAssigned.
    std::erase_if(seats, [actorNumber](const PlayerAssignment& seat) { return seat.ActorNumber == actorNumber; });
    const RoomPlayer* player = link_.RoomPlayerOf(actorNumber);
    PlayerAssignment record;
    record.LogicalPlayerId = logicalId;
    record.IsBot = false;
    record.ActorNumber = actorNumber;
    record.UserId = GetPlayFabIdFromPlayer(player);
    record.Nickname = player ? std::optional<std::string>(player->NickName) : std::nullopt;
    seats.push_back(std::move(record));
    host_.PublishStateChange("AssignPlayerToSlot");
    events_.EnqueuePlayerAssignmentsChangedEvent("SlotReassigned");
    Log(Format("Assigned player ActorNumber {0} to LogicalPlayerId {1}", actorNumber, logicalId));
}

// --- Kicks and probation ---------------------------------------------------------------------------------------

namespace {

std::string OrDefault(const std::optional<std::string>& text, const char* fallback) {
    return IsEmpty(text) ? std::string(fallback) : *text;
}

// Clears the player's identity but leaves the pending and probation fields alone.
// StartProbationForPlayer depends on that: it stores the identity for probation first and then
// calls this.
void BecomeUnlockedBot(PlayerAssignment& seat) {
    seat.ActorNumber.reset();
    seat.IsBot = true;
    seat.UserId.reset();
    seat.Nickname.reset();
    seat.BotStatus = BotStatus::Unlocked;
}

void EnqueueBanner(MessageKey key, float durationSeconds, const std::vector<IMessageBanner::Token>& tokens) {
    if (IMessageBanner* banner = MessageBannerLocator::Instance()) banner->Enqueue(key, durationSeconds, tokens);
}

}  // namespace

// Only an online master may kick, and never itself. A turn timeout puts the seat on probation so
// that the player can return, and any other reason gives it to a bot for good. The player is then
// told and disconnected, and the table sees a banner.
bool RoomSeats::KickPlayer(int actorNumber, KickReason reason) {
    const auto local = link_.LocalPlayer();
    if (local && local->ActorNumber == actorNumber) {
        Log("[KickPlayer] Cannot kick yourself");
        return false;
    }
    if (link_.IsLocalMode() || !local || !local->IsMasterClient) {
        Log("[KickPlayer] Only master can kick players");
        return false;
    }
    PlayerAssignment* seat = SeatOfActor(actorNumber);
    if (!seat) {
        Log(Format("[KickPlayer] No assignment found for actor {0}", actorNumber));
        return false;
    }

    // Copied now, because both branches below wipe the nickname from the seat, and the log lines
    // and the banner still need these values.
    const std::optional<std::string> nickname = seat->Nickname;
    const int logicalId = seat->LogicalPlayerId;
    std::string broadcastReason;
    if (reason == KickReason::TurnTimeout) {
        // This broadcasts on its own, so a timeout announces the seating twice, first from there
        // and then as TimeoutKick. A player with neither account nor nickname gets a bot at once
        // instead of probation. The seat pointer is not used again after this call, since the
        // broadcast may move the records.
        StartProbationForPlayer(actorNumber);
        broadcastReason = "TimeoutKick";
        Log(Format("[KickPlayer] Timeout: started probation for actor {0} at seat {1}", actorNumber, logicalId));
    } else {
        BecomeUnlockedBot(*seat);
        broadcastReason = "PlayerKicked";
        Log(Format("[KickPlayer] Manual: replaced actor {0} at seat {1} with bot", actorNumber, logicalId));
    }
    UpdateAndBroadcastAssignments(broadcastReason);

    const kelvo::platform::IRoom* room = link_.CurrentRoomOrNone();
    const kelvo::platform::RoomPlayer* me = link_.RoomPlayerOf(local->ActorNumber);
    const std::string roomName = room && !room->Name().empty() ? room->Name() : std::string("the room");
    // The values are told apart by position alone: the nickname of the master, the room name, the
    // reason as a 32-bit integer. A change in their order or types has to be matched in the
    // receiver, OnKickNotice.
    RoomArray notice{RoomValue(me ? me->NickName : std::string()), RoomValue(roomName),
                     RoomValue(static_cast<int32_t>(reason))};
    // Raised before the connection is closed, because a member who is out of the room can no
    // longer be reached by a room event.
    link_.Raise(RoomEventCode::KickNotice, RoomValue(std::move(notice)),
                   kelvo::platform::RaiseEventOptions::ToActors({actorNumber}));
    Log(Format("[KickPlayer] Sent kick notification to actor {0} (reason={1})", actorNumber, ToString(reason)));

    // The player may have left already, in which case there is nothing to close. As in
    // KickPendingPlayer, a member found here also means the client exists.
    if (link_.RoomPlayerOf(actorNumber)) link_.RoomsClient()->CloseConnection(actorNumber);

    const kelvo::platform::RoomPlayer* master = room ? room->GetPlayer(room->MasterClientId()) : nullptr;
    const std::optional<std::string> hostName = master ? std::optional<std::string>(master->NickName) : std::nullopt;
    EnqueueBanner(reason == KickReason::TurnTimeout ? MessageKey::Kick_PlayerTimedOut : MessageKey::Kick_PlayerKicked,
                  5.0f, {{"PlayerName", OrDefault(nickname, "Player")}, {"HostName", OrDefault(hostName, "Host")}});
    return true;
}

// Ends the player's hold on the seat without probation. The log line reads the seat number before
// the broadcast, while the pointer is still good, and BecomeUnlockedBot leaves that number
// untouched.
void RoomSeats::ReplacePlayerWithBot(int actorNumber) {
    PlayerAssignment* seat = SeatOfActor(actorNumber);
    if (!seat) {
        Log(Format("[ReplacePlayerWithBot] No assignment found for actor {0}", actorNumber));
        return;
    }
    BecomeUnlockedBot(*seat);
    Log(Format("[ReplacePlayerWithBot] Replaced actor {0} at seat {1} with unlocked bot", actorNumber,
               seat->LogicalPlayerId));
    UpdateAndBroadcastAssignments("PlayerReplacedWithBot");
}

// Returns the seat number when probation began, and -1 when the actor has no seat or has nothing
// to be recognised by. In the second case the seat has still changed hands, so -1 does not mean
// that nothing happened.
int RoomSeats::StartProbationForPlayer(int actorNumber) {
    PlayerAssignment* seat = SeatOfActor(actorNumber);
    if (!seat) {
        Log(Format("[Probation] No assignment found for actor {0}", actorNumber));
        return -1;
    }
    if (IsEmpty(seat->UserId) && IsEmpty(seat->Nickname)) {
        Log(Format("[Probation] No UserId or nickname for actor {0} - using immediate bot replacement", actorNumber));
        ReplacePlayerWithBot(actorNumber);
        return -1;
    }
    // Copies, because BecomeUnlockedBot clears both fields in the record, and the log line and the
    // banner come after that.
    const std::optional<std::string> userId = seat->UserId;
    const std::optional<std::string> nickname = seat->Nickname;
    const int logicalId = seat->LogicalPlayerId;
    seat->StartProbation(userId, nickname);
    // The identity now lives in the probation fields; the seat itself is a bot's until the player is back.
    BecomeUnlockedBot(*seat);
    Log(Format("[Probation] Started 60s probation for seat {0} (user: {1}, nick: {2})", logicalId, userId, nickname));
    UpdateAndBroadcastAssignments("ProbationStarted");
    EnqueueBanner(MessageKey::Disconnect_GamePausedPlayerLeft, 0.0f, {{"PlayerName", OrDefault(nickname, "Player")}});
    return logicalId;
}

// Harmless if it comes late or twice: once the player has reclaimed the seat, or an earlier call
// has ended the probation, there is none active and the seat is left as it is.
void RoomSeats::ExpireProbation(int logicalPlayerId) {
    PlayerAssignment* seat = SeatRecord(logicalPlayerId);
    if (!seat || !seat->HasActiveProbation()) {
        Log(Format("[Probation] No active probation for seat {0}", logicalPlayerId));
        return;
    }
    Log(Format("[Probation] Expired for seat {0} - converting to unlocked bot", logicalPlayerId));
    // Kept for the banner below, as ClearProbation takes the stored identity out of the record.
    const std::optional<std::string> nickname = seat->ProbationNickname;
    seat->ClearProbation();
    seat->IsBot = true;
    seat->BotStatus = BotStatus::Unlocked;
    UpdateAndBroadcastAssignments("ProbationExpired");
    // The notices about waiting for the player are withdrawn before the one about the replacement
    // is queued, so the table is not told both at once.
    if (IMessageBanner* banner = MessageBannerLocator::Instance()) {
        banner->Clear(MessageKey::Disconnect_WaitingForReconnect);
        banner->Clear(MessageKey::Disconnect_GamePausedPlayerLeft);
    }
    EnqueueBanner(MessageKey::Disconnect_PlayerReplacedWithBot, 5.0f, {{"PlayerName", OrDefault(nickname, "Player")}});
}

// Ends probation quietly: the seat stays with its bot, and no event is queued and no state
// published, so a caller that wants the change announced must do so itself.
void RoomSeats::CancelProbation(int logicalPlayerId) {
    PlayerAssignment* seat = SeatRecord(logicalPlayerId);
    if (!seat || !seat->HasActiveProbation()) return;
    Log(Format("[Probation] Cancelled for seat {0}", logicalPlayerId));
    seat->ClearProbation();
}

// Passes the nicknames now in the room to the seating logic, which picks the probations to clear,
// and returns their seat numbers. Outside a room there is no list to compare with, so nothing is
// cleared and the result is empty.
std::vector<int> RoomSeats::ClearStaleProbations() {
    const kelvo::platform::IRoom* room = link_.CurrentRoomOrNone();
    if (!room) return {};
    std::set<std::string> nicknames;
    for (const auto& [actor, player] : room->Players()) {
        // An unnamed member is left out, because probation may rest on an account alone, and an
        // empty name should not be taken for a match with a seat that has no nickname.
        if (!player.NickName.empty()) nicknames.insert(player.NickName);
    }
    std::vector<int> cleared = RoomSeatingLogic::ClearStaleProbations(GameData::PlayerAssignments(), nicknames);
    if (!cleared.empty()) {
        std::vector<std::string> seats;
        for (int seat : cleared) seats.push_back(std::to_string(seat));
        Log("[Probation] Cleared stale probations for seats: " + kelvo::platform::Join(", ", seats));
        UpdateAndBroadcastAssignments("StaleProbationsCleared");
    }
    return cleared;
}

}  // namespace kelvo_game_logic
