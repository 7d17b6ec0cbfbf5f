// Kicks and probation on the master: a kicked player's seat goes to a bot at once; a player who timed out or
// dropped out keeps the seat on probation for 60 seconds (the lobby runs the timer), while a bot plays it.
#include <set>

#include "game_model/game_data.h"
#include "game_model/room_seating_logic.h"
#include "match/message_banner_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;
using kelvo::platform::RoomArray;
using kelvo::platform::RoomValue;
using kelvo_ui::MessageKey;

namespace {

// Treats an absent text and an empty one alike, so a blank nickname gets the fallback in banners
// too.
bool IsEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

std::string OrDefault(const std::optional<std::string>& text, const char* fallback) {
    return IsEmpty(text) ? std::string(fallback) : *text;
}

// Wipes the seat's link to its player, both id and nickname, but leaves the seat number and the
// probation fields. Whoever still needs the identity must copy it or start the probation before
// this call.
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

// Returns true only when the seat was found and the kick carried out; a refused kick changes
// nothing. The order is: change the seat, broadcast it, notify the player, close the connection,
// show the banner. The self test comes before the master test, so a master who picks their own
// number is told that reason.
bool NetworkKelvo::KickPlayer(int actorNumber, KickReason reason) {
    const auto local = roomsClient_ ? roomsClient_->LocalPlayer() : std::nullopt;
    if (local && local->ActorNumber == actorNumber) {
        Log("[KickPlayer] Cannot kick yourself");
        return false;
    }
    if (isLocalMode || !local || !local->IsMasterClient) {
        Log("[KickPlayer] Only master can kick players");
        return false;
    }
    PlayerAssignment* seat = SeatOfActor(actorNumber);
    if (!seat) {
        Log(Format("[KickPlayer] No assignment found for actor {0}", actorNumber));
        return false;
    }

    // Copied now because both branches below erase it from the seat, and the banner at the end
    // still needs it.
    const std::optional<std::string> nickname = seat->Nickname;
    const int logicalId = seat->LogicalPlayerId;
    std::string broadcastReason;
    if (reason == KickReason::TurnTimeout) {
        // This call clears the seat and broadcasts it as "ProbationStarted" itself; the broadcast
        // below then follows with the timeout as its reason. A player with neither user id nor
        // nickname gets a bot there instead of a probation.
        StartProbationForPlayer(actorNumber);
        broadcastReason = "TimeoutKick";
        Log(Format("[KickPlayer] Timeout: started probation for actor {0} at seat {1}", actorNumber, logicalId));
    } else {
        BecomeUnlockedBot(*seat);
        broadcastReason = "PlayerKicked";
        Log(Format("[KickPlayer] Manual: replaced actor {0} at seat {1} with bot", actorNumber, logicalId));
    }
    UpdateAndBroadcastAssignments(broadcastReason);

    const kelvo::platform::IRoom* room = CurrentRoomOrNone();
    // Room and player may be missing here, so each use below has a fallback: an empty sender name
    // and "the room".
    const kelvo::platform::RoomPlayer* me = RoomPlayerOf(local->ActorNumber);
    const std::string roomName = room && !room->Name().empty() ? room->Name() : std::string("the room");
    // The receiver reads these by position: the name of the kicking player, the room's name, then
    // the reason as a number. A change of order or type must be made on both sides.
    RoomArray notice{RoomValue(me ? me->NickName : std::string()), RoomValue(roomName),
                     RoomValue(static_cast<int32_t>(reason))};
    // Sent before the connection is closed, since a player who has left the room could no longer
    // receive it.
    RaiseRoomEvent(RoomEventCode::KickNotice, RoomValue(std::move(notice)),
                   kelvo::platform::RaiseEventOptions::ToActors({actorNumber}));
    Log(Format("[KickPlayer] Sent kick notification to actor {0} (reason={1})", actorNumber, ToString(reason)));

    // A player who has already dropped out is no longer in the room, so there is no connection to
    // close.
    if (RoomPlayerOf(actorNumber)) roomsClient_->CloseConnection(actorNumber);

    const kelvo::platform::RoomPlayer* master = room ? room->GetPlayer(room->MasterClientId()) : nullptr;
    const std::optional<std::string> hostName = master ? std::optional<std::string>(master->NickName) : std::nullopt;
    EnqueueBanner(reason == KickReason::TurnTimeout ? MessageKey::Kick_PlayerTimedOut : MessageKey::Kick_PlayerKicked,
                  5.0f, {{"PlayerName", OrDefault(nickname, "Player")}, {"HostName", OrDefault(hostName, "Host")}});
    return true;
}

// Frees the seat at once, with no way back through a probation. It is also the fallback of
// StartProbationForPlayer when there is no identity to keep.
void NetworkKelvo::ReplacePlayerWithBot(int actorNumber) {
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

// Returns the seat number on probation, or -1 if no seat was found or a bot took it at once. No
// timer is started here, so the caller needs the number to end the probation later through
// ExpireProbation or CancelProbation.
int NetworkKelvo::StartProbationForPlayer(int actorNumber) {
    PlayerAssignment* seat = SeatOfActor(actorNumber);
    if (!seat) {
        Log(Format("[Probation] No assignment found for actor {0}", actorNumber));
        return -1;
    }
    // Without a user id or a nickname there is nothing by which a returning player could be
    // matched to the seat. One of the two is enough.
    if (IsEmpty(seat->UserId) && IsEmpty(seat->Nickname)) {
        Log(Format("[Probation] No UserId or nickname for actor {0} - using immediate bot replacement", actorNumber));
        ReplacePlayerWithBot(actorNumber);
        return -1;
    }
    // Copies are needed because BecomeUnlockedBot resets both fields before the log line and the
    // banner use them.
    const std::optional<std::string> userId = seat->UserId;
    const std::optional<std::string> nickname = seat->Nickname;
    const int logicalId = seat->LogicalPlayerId;
    seat->StartProbation(userId, nickname);
    // The identity now lives in the probation fields; the seat itself is a bot's until the player is back.
    BecomeUnlockedBot(*seat);
    Log(Format("[Probation] Started 60s probation for seat {0} (user: {1}, nick: {2})", logicalId, userId, nickname));
    UpdateAndBroadcastAssignments("ProbationStarted");
    // This banner is taken down by its key in ExpireProbation, so the key must stay the same in
    // both places.
    EnqueueBanner(MessageKey::Disconnect_GamePausedPlayerLeft, 0.0f, {{"PlayerName", OrDefault(nickname, "Player")}});
    return logicalId;
}

// Ends a probation whose time is up. The state is checked again, so a call that comes after
// CancelProbation, or a second one, only logs and leaves the seat as it is.
void NetworkKelvo::ExpireProbation(int logicalPlayerId) {
    PlayerAssignment* seat = SeatRecord(logicalPlayerId);
    if (!seat || !seat->HasActiveProbation()) {
        Log(Format("[Probation] No active probation for seat {0}", logicalPlayerId));
        return;
    }
    Log(Format("[Probation] Expired for seat {0} - converting to unlocked bot", logicalPlayerId));
    // Read before ClearProbation, because the seat's own nickname was already erased when the
    // probation began.
    const std::optional<std::string> nickname = seat->ProbationNickname;
    seat->ClearProbation();
    seat->IsBot = true;
    seat->BotStatus = BotStatus::Unlocked;
    UpdateAndBroadcastAssignments("ProbationExpired");
    if (IMessageBanner* banner = MessageBannerLocator::Instance()) {
        // The waiting banners come down before the replacement banner is queued, so players are
        // not told to wait for someone whose seat is gone.
        banner->Clear(MessageKey::Disconnect_WaitingForReconnect);
        banner->Clear(MessageKey::Disconnect_GamePausedPlayerLeft);
    }
    EnqueueBanner(MessageKey::Disconnect_PlayerReplacedWithBot, 5.0f, {{"PlayerName", OrDefault(nickname, "Player")}});
}

// Drops the probation without touching the rest of the seat, and unlike ExpireProbation it neither
// broadcasts nor shows a banner. A caller that wants the other clients to know must broadcast the
// seats itself.
void NetworkKelvo::CancelProbation(int logicalPlayerId) {
    PlayerAssignment* seat = SeatRecord(logicalPlayerId);
    if (!seat || !seat->HasActiveProbation()) return;
    Log(Format("[Probation] Cancelled for seat {0}", logicalPlayerId));
    seat->ClearProbation();
}

// Compares the probations with the nicknames now in the room and returns the seats that were
// cleared. Outside a room it returns an empty list and changes nothing, since there is nobody to
// compare with.
std::vector<int> NetworkKelvo::ClearStaleProbations() {
    const kelvo::platform::IRoom* room = CurrentRoomOrNone();
    if (!room) return {};
    std::set<std::string> nicknames;
    for (const auto& [actor, player] : room->Players()) {
        // A blank name identifies nobody, so it is kept out of the set to be matched.
        if (!player.NickName.empty()) nicknames.insert(player.NickName);
    }
    std::vector<int> cleared = RoomSeatingLogic::ClearStaleProbations(GameData::PlayerAssignments(), nicknames);
    // A broadcast goes out only if a seat really changed.
    if (!cleared.empty()) {
        std::vector<std::string> seats;
        for (int seat : cleared) seats.push_back(std::to_string(seat));
        Log("[Probation] Cleared stale probations for seats: " + kelvo::platform::Join(", ", seats));
        UpdateAndBroadcastAssignments("StaleProbationsCleared");
    }
    return cleared;
}

}  // namespace kelvo_game_logic
