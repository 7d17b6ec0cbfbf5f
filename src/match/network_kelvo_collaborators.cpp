// The public operations of the match controller that its collaborators carry out: the gameplay event queue,
// the seats of a room with kicks and probation, and the room event protocol. Each hands the call on as it is.
#include "match/network_kelvo.h"

#include "game_model/events/gameplay_event_snapshots.h"
#include "game_model/events/i_game_event.h"
#include "match/gameplay_event_queue.h"
#include "match/room_event_protocol.h"
#include "match/room_seats.h"
#include "platform/core/format.h"

namespace kelvo_game_logic {

namespace Events = Infrastructure::Events;
using kelvo::platform::Format;

// --- Gameplay event queue --------------------------------------------------------------------------------------

void NetworkKelvo::EnqueueEvent(EventPublisher publisher) { events_->EnqueueEvent(std::move(publisher)); }
// Queuing and sending are separate steps: the match code first queues its events and then calls
// this with its own name as the caller. An event queued without a later dispatch would depend on
// some other caller to send it.
void NetworkKelvo::DispatchStateEvents(const std::optional<std::string>& caller) {
    events_->DispatchStateEvents(caller);
}
int64_t NetworkKelvo::NextMoveId() { return events_->NextMoveId(); }
// The pointer is taken by value and moved on, so the queue receives the caller's share without
// another copy. The event is const and cannot be changed through it.
void NetworkKelvo::EnqueueNetworkEvent(std::shared_ptr<const Events::IGameEvent> gameEvent) {
    events_->EnqueueNetworkEvent(std::move(gameEvent));
}
// Calls the class function rather than the queue object, so no state held in events_ takes part in
// the answer.
std::tuple<std::string, bool, std::string> NetworkKelvo::GetPlayerIdentity(int seat) const {
    return GameplayEventQueue::GetPlayerIdentity(seat);
}
// This too goes to the class function; either list may be absent, and both are passed on by
// reference.
bool NetworkKelvo::AreAssignmentsEqual(const std::optional<std::vector<Events::PlayerAssignmentSnapshot>>& previous,
                                       const std::optional<std::vector<Events::PlayerAssignmentSnapshot>>& current) {
    return GameplayEventQueue::AreAssignmentsEqual(previous, current);
}
void NetworkKelvo::ResetTrickTracking() { events_->ResetTrickTracking(); }
// StartNewRound calls this on the master before the deal, and so before the event for the dealt
// cards is queued. Moving it after the deal would put the reset behind that event.
void NetworkKelvo::ResetRoundTracking() { events_->ResetRoundTracking(); }
void NetworkKelvo::DispatchNetworkEvents() { events_->DispatchNetworkEvents(); }
void NetworkKelvo::HandleIncomingGameplayEvent(const Events::GameplayEventEnvelope& envelope) {
    events_->HandleIncomingGameplayEvent(envelope);
}
void NetworkKelvo::PublishReceivedGameplayEvent(const Events::GameplayEventEnvelope& envelope) {
    events_->PublishReceivedGameplayEvent(envelope);
}
bool NetworkKelvo::IsLocalPlayerPending() const { return events_->IsLocalPlayerPending(); }
// Uses no queue object. An absent text is passed on as it is, with no check at this point.
void NetworkKelvo::ApplySerializedGameData(const std::optional<std::string>& text, const std::string& source) {
    GameplayEventQueue::ApplySerializedGameData(text, source);
}
// The session id is filled in here, not by the caller, so currentSessionId must be set beforehand.
// InitializeNewGame draws the new id first; in the other order the event would carry the id of the
// previous match.
void NetworkKelvo::EnqueueMatchStartedEvent() { events_->EnqueueMatchStartedEvent(currentSessionId); }
// StartNewRound queues this after the hands are dealt and the first seat has moved on, so it comes
// behind the event for the dealt cards.
void NetworkKelvo::EnqueueRoundStartedEvent() { events_->EnqueueRoundStartedEvent(); }
// ProcessEngagementMove passes the contract as it stands after this bid, pushes included and 0
// while nobody has bought, and the seat's place in the speaking order, from 1 to 4.
void NetworkKelvo::EnqueueEngagementDeclaredEvent(int playerId, const std::string& decision, int currentHighestBid,
                                                  int biddingOrderIndex) {
    events_->EnqueueEngagementDeclaredEvent(playerId, decision, currentHighestBid, biddingOrderIndex);
}
// The value is the final contract, not the amount as bought: "Buy 200" with an unanswerable "+30"
// arrives as 230. The seat is counted from 1.
void NetworkKelvo::EnqueueEngagementResolvedEvent(int engagedPlayerId, int partValue) {
    events_->EnqueueEngagementResolvedEvent(engagedPlayerId, partValue);
}
void NetworkKelvo::EnqueueTrumpChosenEvent(int playerId, char trumpColor) {
    events_->EnqueueTrumpChosenEvent(playerId, trumpColor);
}
// DistributeCards calls this on the master once the hands are stored in GameData and the full deck
// has been cleared.
void NetworkKelvo::EnqueueCardsDealtEvent() { events_->EnqueueCardsDealtEvent(); }
// The number of cards left is the caller's figure; nothing here checks it against the hand.
void NetworkKelvo::EnqueueCardPlayedEvent(int playerId, const std::string& cardName, int remainingHandCount) {
    events_->EnqueueCardPlayedEvent(playerId, cardName, remainingHandCount);
}
void NetworkKelvo::EnqueueTrickWonEvent(int winnerPlayerId) { events_->EnqueueTrickWonEvent(winnerPlayerId); }
void NetworkKelvo::EnqueueRoundScoreUpdatedEvent() { events_->EnqueueRoundScoreUpdatedEvent(); }
void NetworkKelvo::EnqueueScoreboardSummaryEvent() { events_->EnqueueScoreboardSummaryEvent(); }
void NetworkKelvo::EnqueueRoundEndedEvent() { events_->EnqueueRoundEndedEvent(); }
void NetworkKelvo::EnqueuePlayerAssignmentsChangedEvent(const std::string& reason) {
    events_->EnqueuePlayerAssignmentsChangedEvent(reason);
}
void NetworkKelvo::EnqueueSingDeclaredEvent(int playerId, char color, int pointsAwarded) {
    events_->EnqueueSingDeclaredEvent(playerId, color, pointsAwarded);
}
void NetworkKelvo::EnqueueMatchEndedEvent(const std::array<int, 2>& totals) { events_->EnqueueMatchEndedEvent(totals); }
void NetworkKelvo::EnqueueActivePlayerChangedEvent(int playerId, const std::string& reason) {
    events_->EnqueueActivePlayerChangedEvent(playerId, reason);
}

// --- Seats of a room, kicks and probation ----------------------------------------------------------------------

void NetworkKelvo::InitializeRoomWithMaster(int masterActorNumber) {
    seats_->InitializeRoomWithMaster(masterActorNumber);
}
void NetworkKelvo::InitializeRoomWithDefaultBots() { seats_->InitializeRoomWithDefaultBots(); }
void NetworkKelvo::UpdateAndBroadcastAssignments(const std::string& reason) {
    seats_->UpdateAndBroadcastAssignments(reason);
}
void NetworkKelvo::EnsureAllSeatsAssigned() { seats_->EnsureAllSeatsAssigned(); }
void NetworkKelvo::UpdateLocalLogicalPlayerId() { seats_->UpdateLocalLogicalPlayerId(); }
void NetworkKelvo::RefreshPlayerAssignments() { seats_->RefreshPlayerAssignments(); }
AddPlayerResult NetworkKelvo::AddPlayer(int actorNumber) { return seats_->AddPlayer(actorNumber); }
// Goes to the class function and needs no seats object. The pointer is not tested here before it
// is passed on.
std::string NetworkKelvo::GetPlayFabIdFromPlayer(const kelvo::platform::RoomPlayer* player) {
    return RoomSeats::GetPlayFabIdFromPlayer(player);
}
// The nickname comes before the user id here, while ForceReclaimOriginalSeat and
// TryAddPendingPlayer take the user id first. Both have the same type, so the compiler accepts
// them in the wrong order.
int NetworkKelvo::GetOriginalSeatForNickname(const std::optional<std::string>& nickname,
                                             const std::optional<std::string>& userId) const {
    return seats_->GetOriginalSeatForNickname(nickname, userId);
}
// The seat comes first and the actor number second, the reverse of TryAssignPlayerToSeat and
// AssignPlayerToSlot. All of these are plain integers, so a swapped pair compiles.
void NetworkKelvo::ForceReclaimOriginalSeat(int logicalPlayerId, int actorNumber,
                                            const std::optional<std::string>& userId,
                                            const std::optional<std::string>& nickname) {
    seats_->ForceReclaimOriginalSeat(logicalPlayerId, actorNumber, userId, nickname);
}
int NetworkKelvo::GetFirstUnlockedBotSeat() const { return seats_->GetFirstUnlockedBotSeat(); }
bool NetworkKelvo::TryAssignPlayerToSeat(int actorNumber, int logicalId) {
    return seats_->TryAssignPlayerToSeat(actorNumber, logicalId);
}
bool NetworkKelvo::TrySwapPlayerToSeat(int actorNumber, int targetId) {
    return seats_->TrySwapPlayerToSeat(actorNumber, targetId);
}
// The flag says whether the identifier is an actor number, so the two must always be chosen
// together. RemovePlayer follows the same pattern.
void NetworkKelvo::ChangeLogicalPlayerId(int identifier, int newLogicalPlayerId, bool byActorNumber) {
    seats_->ChangeLogicalPlayerId(identifier, newLogicalPlayerId, byActorNumber);
}
void NetworkKelvo::MergePendingPlayersIntoActive() { seats_->MergePendingPlayersIntoActive(); }
bool NetworkKelvo::TrySwapPendingSeat(int actorNumber, int targetLogicalId) {
    return seats_->TrySwapPendingSeat(actorNumber, targetLogicalId);
}
void NetworkKelvo::RemovePendingPlayer(int actorNumber) { seats_->RemovePendingPlayer(actorNumber); }
bool NetworkKelvo::KickPendingPlayer(int actorNumber) { return seats_->KickPendingPlayer(actorNumber); }
bool NetworkKelvo::ToggleBotLockStatus(int logicalId) { return seats_->ToggleBotLockStatus(logicalId); }
bool NetworkKelvo::IsPersistentRoom() const { return seats_->IsPersistentRoom(); }
int NetworkKelvo::CountLockedBots() const { return seats_->CountLockedBots(); }
// StartNewRound calls this on the master when players are waiting for a seat and returns at once,
// so no card is dealt before the pause.
void NetworkKelvo::PauseGame(const std::string& reason) { seats_->PauseGame(reason); }
bool NetworkKelvo::CanStartGame() const { return seats_->CanStartGame(); }
bool NetworkKelvo::CanResumeGame() const { return seats_->CanResumeGame(); }
// Unlike its neighbours this one chooses a path: the master applies the change to the seats, any
// other machine sends it to the master as a request.
void NetworkKelvo::BotChange(bool isOn) {
    // Logged before the branch, so the call leaves a trace on either path.
    Log(Format("BotChange called with isOn={0}", isOn));
    if (!IsMasterPlayer()) {
        protocol_->SendBotStatusChangeToMaster(isOn);
        // Without this return a machine that is not the master would also change its own seats,
        // apart from the master's decision.
        return;
    }
    seats_->BotChange(isOn);
}
void NetworkKelvo::RemoveStaleAssignments() { seats_->RemoveStaleAssignments(); }
void NetworkKelvo::RemovePlayer(int identifier, bool byActorNumber) { seats_->RemovePlayer(identifier, byActorNumber); }
bool NetworkKelvo::IsSeatAvailableForHuman(int logicalId) const { return seats_->IsSeatAvailableForHuman(logicalId); }
int NetworkKelvo::CountHumans() const { return seats_->CountHumans(); }
void NetworkKelvo::StartGameDeal() { seats_->StartGameDeal(); }
// The user id comes before the nickname, and either may be absent.
void NetworkKelvo::TryAddPendingPlayer(int actorNumber, const std::optional<std::string>& userId,
                                       const std::optional<std::string>& nickname) {
    seats_->TryAddPendingPlayer(actorNumber, userId, nickname);
}
void NetworkKelvo::AssignPlayerToSlot(int actorNumber, int logicalId) {
    seats_->AssignPlayerToSlot(actorNumber, logicalId);
}
bool NetworkKelvo::KickPlayer(int actorNumber, KickReason reason) { return seats_->KickPlayer(actorNumber, reason); }
void NetworkKelvo::ReplacePlayerWithBot(int actorNumber) { seats_->ReplacePlayerWithBot(actorNumber); }
// Starting a probation takes an actor number, while ExpireProbation and CancelProbation take a
// seat number. Mixing them up compiles, since both are integers.
int NetworkKelvo::StartProbationForPlayer(int actorNumber) { return seats_->StartProbationForPlayer(actorNumber); }
void NetworkKelvo::ExpireProbation(int logicalPlayerId) { seats_->ExpireProbation(logicalPlayerId); }
void NetworkKelvo::CancelProbation(int logicalPlayerId) { seats_->CancelProbation(logicalPlayerId); }
std::vector<int> NetworkKelvo::ClearStaleProbations() { return seats_->ClearStaleProbations(); }

// --- Room event protocol ---------------------------------------------------------------------------------------

void NetworkKelvo::SendBotData() { protocol_->SendBotData(); }
void NetworkKelvo::SendLateJoinerSnapshot(int targetActorNumber) {
    protocol_->SendLateJoinerSnapshot(targetActorNumber);
}
void NetworkKelvo::SendSingMessageToPlayers(const std::string& message) {
    protocol_->SendSingMessageToPlayers(message);
}
// There is no test for local mode here. StartNewRound makes that test itself before it calls this
// or SendResetIndicatorsToPlayers, and a new caller has to do the same.
void NetworkKelvo::SendClearMessagesToPlayers() { protocol_->SendClearMessagesToPlayers(); }
void NetworkKelvo::SendResetIndicatorsToPlayers() { protocol_->SendResetIndicatorsToPlayers(); }
void NetworkKelvo::SendTextToPlayers(const std::string& text, kelvo::platform::ReceiverGroup receivers) {
    protocol_->SendTextToPlayers(text, receivers);
}
void NetworkKelvo::SendAssignmentRequest(int logicalPlayerId) { protocol_->SendAssignmentRequest(logicalPlayerId); }
void NetworkKelvo::SendPendingSeatSwapRequest(int targetLogicalId) {
    protocol_->SendPendingSeatSwapRequest(targetLogicalId);
}
// Sends without asking whether this machine is the master; BotChange is the entry that makes that
// choice.
void NetworkKelvo::SendBotStatusChangeToMaster(bool isBot) { protocol_->SendBotStatusChangeToMaster(isBot); }
void NetworkKelvo::SendCardNameToMaster(const std::string& cardName) { protocol_->SendCardNameToMaster(cardName); }
void NetworkKelvo::CallPlayerInputCard(int actorNumber) { protocol_->CallPlayerInputCard(actorNumber); }
// The text should keep the exact spelling of the offers from PossibleEngagementMoves. The phase
// step counts purchases by the prefix "Buy ", so "buy 80" would not be counted as one.
void NetworkKelvo::SendEngagementMoveToMaster(const std::string& chosenMove) {
    protocol_->SendEngagementMoveToMaster(chosenMove);
}
void NetworkKelvo::SendFireSelection(char cardColor) { protocol_->SendFireSelection(cardColor); }
void NetworkKelvo::SendSingRequest(const std::string& cardName) { protocol_->SendSingRequest(cardName); }

}  // namespace kelvo_game_logic
