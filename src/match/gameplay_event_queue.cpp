// The gameplay event queue: the records captured by the match steps, their numbering and publication on
// the table's bus, and the same events on the wire between the master and the other clients.
#include "match/gameplay_event_queue.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "game_model/events/gameplay_event_envelope.h"
#include "game_model/events/gameplay_event_serializer.h"
#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/room_link.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/guid.h"
#include "platform/core/log.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/rooms/room_event.h"

namespace kelvo_game_logic {

namespace Events = Infrastructure::Events;
using kelvo::platform::Format;
using kelvo_ai::MainThreadDispatcher;

namespace {

void Log(std::string_view message) { kelvo::platform::Log::Info(message); }

}  // namespace

// The lifetime token is a shared pointer to this object's address. Work queued for the main thread
// keeps only a weak copy, so it can tell whether the queue still exists before touching it.
GameplayEventQueue::GameplayEventQueue(std::shared_ptr<Events::IGameEventBus> bus, const RoomLink& link)
    : eventBus(std::move(bus)), link_(link), lifetime_(std::make_shared<GameplayEventQueue* const>(this)) {}

// Whatever still holds a weak copy of the token now finds nothing.
GameplayEventQueue::~GameplayEventQueue() = default;

// Drops the unpublished local events and the unsent network events together. Event and move
// numbers, trick tracking and the last published seats are left as they are.
void GameplayEventQueue::Clear() {
    pendingEventPublishers.clear();
    pendingNetworkEvents.clear();
}



namespace {

// Copies the seats as they are at the call, so an event that is published later still shows the
// seating at the moment it was captured.
std::vector<Events::PlayerAssignmentSnapshot> SnapshotsOf(const std::vector<PlayerAssignment>& seats) {
    std::vector<Events::PlayerAssignmentSnapshot> snapshots;
    snapshots.reserve(seats.size());
    for (const PlayerAssignment& seat : seats) {
        snapshots.emplace_back(seat.LogicalPlayerId, seat.ActorNumber, seat.IsBot, seat.UserId, seat.DisplayName(),
                               seat.BotStatus);
    }
    return snapshots;
}

// Absent values become an empty list, so a subscriber cannot tell "no score yet" from an empty
// score.
std::vector<int32_t> CopyOf(const std::optional<std::vector<int>>& values) {
    return values ? std::vector<int32_t>(values->begin(), values->end()) : std::vector<int32_t>();
}

// The same for rows: a missing sheet gives no rows, and the copy no longer depends on GameData.
std::vector<std::vector<int32_t>> CopyOf(const std::optional<std::vector<std::vector<int>>>& rows) {
    std::vector<std::vector<int32_t>> copy;
    if (!rows) return copy;
    for (const auto& row : *rows) copy.emplace_back(row.begin(), row.end());
    return copy;
}

// Text for the log only. A seat without an actor number is written with "null", and the entries
// are parted by ", ".
std::string SeatsText(const std::vector<Events::PlayerAssignmentSnapshot>& seats) {
    std::string text;
    for (size_t i = 0; i < seats.size(); ++i) {
        const auto& seat = seats[i];
        if (i > 0) text += ", ";
        text += "{P" + std::to_string(seat.LogicalPlayerId()) + ",Actor=" +
                (seat.ActorNumber() ? std::to_string(*seat.ActorNumber()) : std::string("null")) +
                ",Bot=" + kelvo::platform::BoolText(seat.IsBot()) + ",User=" + seat.UserId() + "}";
    }
    return text;
}

}  // namespace

// Nothing is published here. The publisher waits until DispatchStateEvents calls it, so a match
// step can queue several events while it is still changing GameData and publish them afterwards in
// the same order.
void GameplayEventQueue::EnqueueEvent(EventPublisher publisher) { pendingEventPublishers.push_back(std::move(publisher)); }

// Publishes the queued events in order, including those that subscribers add meanwhile, until none
// is left. The caller's name serves only the error lines.
void GameplayEventQueue::DispatchStateEvents(const std::optional<std::string>& caller) {
    while (!pendingEventPublishers.empty()) {
        // Taken off the queue before it runs, so that a drain started by a subscriber goes on from the next one.
        EventPublisher publisher = std::move(pendingEventPublishers.front());
        pendingEventPublishers.pop_front();
        // The number is given when the event is published, not when it is captured, and it is used
        // up even if publishing fails. Numbers therefore follow the publishing order, and events
        // dropped by Clear leave no gap.
        const int64_t eventId = nextEventId++;
        try {
            // The state sequence is also read now, so it may be later than the state in which the
            // event's other values were captured.
            publisher(eventId, GameData::StateSequence());
        } catch (...) {
            // Every subscriber was called; each one that failed has its own line.
            for (const std::string& message : Events::PublishFailures::MessagesOf(std::current_exception())) {
                kelvo::platform::Log::Error("Error publishing game event (caller: " + caller.value_or("unknown") +
                                            "): " + message + "\n");
            }
        }
    }
}

// Numbers player moves and other steps of a round separately from event ids. After
// ResetRoundTracking sets the counter to 0, the first move gets 1.
int64_t GameplayEventQueue::NextMoveId() {
    // The largest value is never handed out: after it comes 1 again.
    moveSequence = moveSequence >= std::numeric_limits<int64_t>::max() - 1 ? 1 : moveSequence + 1;
    return moveSequence;
}

// A null record and every event of a local match are dropped here, since there is nobody to send
// them to. The rest queue up in order, and the master sends them straight away, together with
// whatever was still waiting.
void GameplayEventQueue::EnqueueNetworkEvent(std::shared_ptr<const Events::IGameEvent> gameEvent) {
    if (!gameEvent || link_.IsLocalMode()) return;
    pendingNetworkEvents.push_back(std::move(gameEvent));
    // Another client keeps its events until it has become the master.
    if (link_.IsMasterPlayer()) DispatchNetworkEvents();
}

// Common path of the capture methods. They pass a builder that holds copies of the values they
// read; when DispatchStateEvents reaches it, the builder receives the event id and state sequence,
// and the finished record goes first to the local bus and then to the network queue.
template <class TEvent, class Build>
void GameplayEventQueue::EnqueueRecord(Build build) {
    EnqueueEvent([this, build = std::move(build)](int64_t eventId, int64_t stateSequence) {
        // The record is shared and constant, so the local bus and the network queue work on one
        // object, which lives until the last of them lets go of it.
        auto record = std::make_shared<const TEvent>(build(eventId, stateSequence));
        std::exception_ptr failure;
        try {
            eventBus->Publish(*record);
        } catch (...) {
            failure = std::current_exception();
        }
        // A local subscriber's failure does not keep the event from the other clients.
        EnqueueNetworkEvent(record);
        // Passed on only after the network step, so that DispatchStateEvents can log the failure
        // without the other clients losing the event.
        if (failure) std::rethrow_exception(failure);
    });
}

// Looks the seat up at capture time, so an event names whoever held the seat when the move was
// made. A seat without a record counts as a bot with an empty user id and a name such as "Player
// 3".
std::tuple<std::string, bool, std::string> GameplayEventQueue::GetPlayerIdentity(int seat) {
    for (const PlayerAssignment& record : GameData::PlayerAssignments()) {
        if (record.LogicalPlayerId == seat) return {record.UserId.value_or(std::string()), record.IsBot, record.DisplayName()};
    }
    return {std::string(), true, Format("Player {0}", seat)};
}

// Compares position by position, so both lists must be in the same order;
// EnqueuePlayerAssignmentsChangedEvent sorts by seat first. Two absent lists are equal, while an
// absent list differs from an empty one.
bool GameplayEventQueue::AreAssignmentsEqual(const std::optional<std::vector<Events::PlayerAssignmentSnapshot>>& previous,
                                       const std::optional<std::vector<Events::PlayerAssignmentSnapshot>>& current) {
    if (!previous || !current) return !previous && !current;
    if (previous->size() != current->size()) return false;
    for (size_t i = 0; i < previous->size(); ++i) {
        const auto& a = (*previous)[i];
        const auto& b = (*current)[i];
        if (a.LogicalPlayerId() != b.LogicalPlayerId() || a.ActorNumber() != b.ActorNumber() || a.IsBot() != b.IsBot() ||
            a.UserId() != b.UserId() || a.DisplayName() != b.DisplayName() || a.BotStatus() != b.BotStatus()) {
            return false;
        }
    }
    return true;
}

// Empties the trick but keeps its index, which EnqueueTrickWonEvent and ResetRoundTracking manage.
void GameplayEventQueue::ResetTrickTracking() {
    trick_.currentTrickCards.clear();
    trick_.currentTrickPoints = 0;
    // The leader is whoever GameData names as the current player at this moment, or seat 1 if
    // nobody is named, so the current player has to be set before the reset.
    trick_.currentTrickLeader = GameData::CurrentPlayer().value_or(1);
    trick_.currentTrickLeadingSuit.reset();
}

// Starts move numbers, tricks and the bidding trail afresh for a new round. Event ids are not
// reset: they keep rising across rounds.
void GameplayEventQueue::ResetRoundTracking() {
    moveSequence = 0;
    trick_.currentTrickIndex = 0;
    ResetTrickTracking();
    engagementTrail.clear();
}

void GameplayEventQueue::EnqueueMatchStartedEvent(const kelvo::platform::Guid& session) {
    const kelvo::platform::Guid sessionId = session;
    EnqueueRecord<Events::MatchStartedEvent>([sessionId](int64_t eventId, int64_t stateSequence) {
        return Events::MatchStartedEvent(eventId, stateSequence, sessionId);
    });
}

void GameplayEventQueue::EnqueueRoundStartedEvent() {
    const auto& sheet = GameData::MatchScoreSheet();
    // The sheet's rows are counted as finished rounds: with three rows this is round 4, and
    // without a sheet it is round 1.
    const int32_t partNumber = sheet ? static_cast<int32_t>(sheet->size()) + 1 : 1;
    const int32_t partFirstPlayer = GameData::PartFirstPlayer().value_or(1);
    const std::optional<int32_t> partValue = GameData::PartValue();
    // An unset fire stays unset instead of turning into a zero character.
    const std::optional<char16_t> partFire =
        GameData::PartFire() ? std::optional<char16_t>(static_cast<char16_t>(*GameData::PartFire())) : std::nullopt;
    auto assignments = SnapshotsOf(GameData::PlayerAssignments());
    EnqueueRecord<Events::RoundStartedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::RoundStartedEvent(eventId, stateSequence, partNumber, partFirstPlayer, partValue, partFire,
                                         assignments);
    });
}

void GameplayEventQueue::EnqueueEngagementDeclaredEvent(int playerId, const std::string& decision, int currentHighestBid,
                                                  int biddingOrderIndex) {
    // Before C++20 a lambda cannot capture structured bindings directly, which is why the builder
    // below names each of them again as its own copy. The other capture methods that use
    // GetPlayerIdentity do the same.
    const auto [userId, isBot, displayName] = GetPlayerIdentity(playerId);
    const int64_t moveId = NextMoveId();
    EnqueueRecord<Events::EngagementDeclaredEvent>(
        [=, userId = userId, isBot = isBot, displayName = displayName](int64_t eventId, int64_t stateSequence) {
            return Events::EngagementDeclaredEvent(eventId, stateSequence, moveId, playerId, decision, currentHighestBid,
                                                   biddingOrderIndex, userId, isBot, displayName);
        });
    // Each declaration is added to the trail at capture, in bidding order, so that
    // EnqueueEngagementResolvedEvent can report the whole bidding without waiting for these events
    // to be published.
    engagementTrail.emplace_back(playerId, decision);
}

void GameplayEventQueue::EnqueueEngagementResolvedEvent(int engagedPlayerId, int partValue) {
    // A copy, because ResetRoundTracking may empty the trail before this event is published.
    auto trail = engagementTrail;
    EnqueueRecord<Events::EngagementResolvedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::EngagementResolvedEvent(eventId, stateSequence, engagedPlayerId, partValue, trail);
    });
}

void GameplayEventQueue::EnqueueTrumpChosenEvent(int playerId, char trumpColor) {
    const auto [userId, isBot, displayName] = GetPlayerIdentity(playerId);
    const int64_t moveId = NextMoveId();
    EnqueueRecord<Events::TrumpChosenEvent>(
        [=, userId = userId, isBot = isBot, displayName = displayName](int64_t eventId, int64_t stateSequence) {
            return Events::TrumpChosenEvent(eventId, stateSequence, moveId, playerId, static_cast<char16_t>(trumpColor),
                                            userId, isBot, displayName);
        });
}

void GameplayEventQueue::EnqueueCardsDealtEvent() {
    std::vector<Events::PlayerHandSnapshot> hands;
    // Without decks the event carries no hands but is still queued. Hands are numbered by
    // position, so index 0 becomes player 1.
    if (const auto& decks = GameData::PlayerDecks()) {
        for (size_t i = 0; i < decks->size(); ++i) {
            std::vector<std::string> cardIds;
            for (const Card& card : (*decks)[i]) cardIds.push_back(card.CardName());
            hands.emplace_back(static_cast<int32_t>(i + 1), std::move(cardIds));
        }
    }
    // The whole state is serialized now, at the deal, and not when the event is published.
    // Receiving clients load it in ApplySerializedGameData, so it must already contain the dealt
    // cards when this method is called.
    const std::string serializedGameData = GameData::Serialize();
    const int64_t moveId = NextMoveId();
    EnqueueRecord<Events::CardsDealtEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::CardsDealtEvent(eventId, stateSequence, moveId, hands, serializedGameData, std::string());
    });
    // The new deal starts with an empty trick; the trick index is left alone.
    ResetTrickTracking();
}

// Call once for each card, in playing order: the trick held here is the only source of the card
// list in this event and in the following EnqueueTrickWonEvent.
void GameplayEventQueue::EnqueueCardPlayedEvent(int playerId, const std::string& cardName, int remainingHandCount) {
    // Added before the copy below, so the event's list includes the card just played: the third
    // card of a trick is published with three entries.
    trick_.currentTrickCards.emplace_back(playerId, cardName);
    const auto [userId, isBot, displayName] = GetPlayerIdentity(playerId);
    const int64_t moveId = NextMoveId();
    const int32_t trickIndex = trick_.currentTrickIndex;
    auto cardsInTrick = trick_.currentTrickCards;
    EnqueueRecord<Events::CardPlayedEvent>(
        [=, userId = userId, isBot = isBot, displayName = displayName](int64_t eventId, int64_t stateSequence) {
            return Events::CardPlayedEvent(eventId, stateSequence, moveId, playerId, cardName, trickIndex, cardsInTrick,
                                           remainingHandCount, userId, isBot, displayName);
        });
}

void GameplayEventQueue::EnqueueTrickWonEvent(int winnerPlayerId) {
    const int64_t moveId = NextMoveId();
    const int32_t trickIndex = trick_.currentTrickIndex;
    // The cards, like the index, are copied before the reset below clears them.
    auto cards = trick_.currentTrickCards;
    const int32_t trickPoints = trick_.currentTrickPoints;
    EnqueueRecord<Events::TrickWonEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::TrickWonEvent(eventId, stateSequence, moveId, winnerPlayerId, trickIndex, cards, trickPoints);
    });
    // Advanced after the event has taken its index, so the first trick of a round is reported as 0
    // and the cards after it carry 1.
    ++trick_.currentTrickIndex;
    // The next trick's leader is read from GameData here, so the current player should already be
    // the one who leads next.
    ResetTrickTracking();
}

void GameplayEventQueue::EnqueueRoundScoreUpdatedEvent() {
    // If EnqueueTrickWonEvent has run before, this is already the index of the next trick.
    const int32_t trickIndex = trick_.currentTrickIndex;
    auto partScore = CopyOf(GameData::PartScore());
    const int32_t totalSungPoints = GameData::TotalSungPoints();
    const bool hasSungThisTurn = GameData::HasSungThisTurn();
    EnqueueRecord<Events::RoundScoreUpdatedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::RoundScoreUpdatedEvent(eventId, stateSequence, trickIndex, partScore, totalSungPoints,
                                              hasSungThisTurn);
    });
}

void GameplayEventQueue::EnqueueActivePlayerChangedEvent(int playerId, const std::string& reason) {
    EnqueueRecord<Events::ActivePlayerChangedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::ActivePlayerChangedEvent(eventId, stateSequence, playerId, reason);
    });
}

void GameplayEventQueue::EnqueueScoreboardSummaryEvent() {
    auto matchScores = CopyOf(GameData::MatchScoreSheet());
    EnqueueRecord<Events::ScoreSummaryUpdatedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::ScoreSummaryUpdatedEvent(eventId, stateSequence, matchScores);
    });
}

// Call while GameData still holds the finished round's score, contract and engaged player, since
// the winner is worked out from them here and not when the event is published.
void GameplayEventQueue::EnqueueRoundEndedEvent() {
    auto partScore = CopyOf(GameData::PartScore());
    // The engaged team makes the round when its score reaches the contract; otherwise the defenders take it.
    const int engagedTeam = GameData::EngagedPlayer().value_or(0) % 2 == 1 ? 1 : 2;
    const size_t engagedIndex = static_cast<size_t>(engagedTeam - 1);
    // A score list that is too short counts as 0 points instead of being read past its end.
    const int engagedScore = engagedIndex < partScore.size() ? partScore[engagedIndex] : 0;
    const auto& contract = GameData::PartValue();
    // With player 3 engaged, a contract of 100 and scores of 110 and 52, team 1 has 110 and wins.
    // With 90 it falls short and 3 - 1 gives team 2. Without a contract the defenders win.
    const int32_t winnerTeamId = contract && engagedScore >= *contract ? engagedTeam : 3 - engagedTeam;
    auto matchScoreSheet = CopyOf(GameData::MatchScoreSheet());
    EnqueueRecord<Events::RoundEndedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::RoundEndedEvent(eventId, stateSequence, partScore, winnerTeamId, matchScoreSheet);
    });
    // Last, because the next round's moves count from 1 again and its bidding starts with an empty
    // trail.
    ResetRoundTracking();
}

void GameplayEventQueue::EnqueuePlayerAssignmentsChangedEvent(const std::string& reason) {
    std::vector<Events::PlayerAssignmentSnapshot> assignments = SnapshotsOf(GameData::PlayerAssignments());
    // Sorted by seat so that a mere change of order in the list is not taken for a change of
    // seating, and subscribers get the seats in a fixed order.
    std::stable_sort(assignments.begin(), assignments.end(),
                     [](const auto& a, const auto& b) { return a.LogicalPlayerId() < b.LogicalPlayerId(); });
    if (AreAssignmentsEqual(lastPublishedAssignments, assignments)) {
        Log("[Net] Skipping PlayerAssignmentsChangedEvent (no actual changes, reason=" + reason + ")");
        return;
    }
    // Remembered when the event is queued, not when it is published, so a second call with the
    // same seats is skipped even before the first event has gone out.
    lastPublishedAssignments = assignments;
    EnqueueRecord<Events::PlayerAssignmentsChangedEvent>([assignments, reason](int64_t eventId, int64_t stateSequence) {
        // Logged inside the builder, so the line appears when the event is really being published.
        Log("[Net] Publishing PlayerAssignmentsChangedEvent reason=" + reason + ", assignments=[" + SeatsText(assignments) +
            "]");
        return Events::PlayerAssignmentsChangedEvent(eventId, stateSequence, assignments, reason);
    });
}

void GameplayEventQueue::EnqueueSingDeclaredEvent(int playerId, char color, int pointsAwarded) {
    const auto [userId, isBot, displayName] = GetPlayerIdentity(playerId);
    const int64_t moveId = NextMoveId();
    // The total is read at the call, so the points of this declaration must be in GameData
    // beforehand if the event is to include them.
    const int32_t totalSungPoints = GameData::TotalSungPoints();
    EnqueueRecord<Events::SingDeclaredEvent>(
        [=, userId = userId, isBot = isBot, displayName = displayName](int64_t eventId, int64_t stateSequence) {
            return Events::SingDeclaredEvent(eventId, stateSequence, moveId, playerId, static_cast<char16_t>(color),
                                             pointsAwarded, totalSungPoints, userId, isBot, displayName);
        });
}

void GameplayEventQueue::EnqueueMatchEndedEvent(const std::array<int, 2>& totals) {
    const int32_t team1Total = totals[0];
    const int32_t team2Total = totals[1];
    // A tie goes to team 2.
    const int32_t winningTeamId = team1Total > team2Total ? 1 : 2;
    EnqueueRecord<Events::MatchEndedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::MatchEndedEvent(eventId, stateSequence, team1Total, team2Total, winningTeamId);
    });
}





namespace {

// "CardPlayedEvent" from "kelvo_game_logic.Infrastructure.Events.CardPlayedEvent".
std::string TypeName(const Events::IGameEvent& gameEvent) {
    const std::string_view full = gameEvent.GetTypeFullName();
    const size_t dot = full.rfind('.');
    // A name without a dot is returned whole.
    return std::string(dot == std::string_view::npos ? full : full.substr(dot + 1));
}

const char* KindName(Events::GameplayEventKind kind) {
    switch (kind) {
        case Events::GameplayEventKind::MatchStarted: return "MatchStarted";
        case Events::GameplayEventKind::RoundStarted: return "RoundStarted";
        case Events::GameplayEventKind::EngagementDeclared: return "EngagementDeclared";
        case Events::GameplayEventKind::EngagementResolved: return "EngagementResolved";
        case Events::GameplayEventKind::TrumpChosen: return "TrumpChosen";
        case Events::GameplayEventKind::CardsDealt: return "CardsDealt";
        case Events::GameplayEventKind::CardPlayed: return "CardPlayed";
        case Events::GameplayEventKind::TrickWon: return "TrickWon";
        case Events::GameplayEventKind::RoundScoreUpdated: return "RoundScoreUpdated";
        case Events::GameplayEventKind::ActivePlayerChanged: return "ActivePlayerChanged";
        case Events::GameplayEventKind::ScoreSummaryUpdated: return "ScoreSummaryUpdated";
        case Events::GameplayEventKind::RoundEnded: return "RoundEnded";
        case Events::GameplayEventKind::PlayerAssignmentsChanged: return "PlayerAssignmentsChanged";
        case Events::GameplayEventKind::SingDeclared: return "SingDeclared";
        case Events::GameplayEventKind::TrumpSelectionOpened: return "TrumpSelectionOpened";
        case Events::GameplayEventKind::MatchEnded: return "MatchEnded";
    }
    // Reached by a value outside the enumeration, so the log lines that use this always have a
    // text.
    return "Unknown";
}

// Checks that the record really has the type its kind promises; a missing payload fails the same
// way, as the cast of a null pointer gives null. The reference points into the envelope's record,
// so it must not outlive it.
template <class TEvent>
const TEvent& PayloadAs(const Events::GameplayEventEnvelope& envelope) {
    const auto* typed = dynamic_cast<const TEvent*>(envelope.Payload().get());
    if (!typed) throw kelvo::platform::InvalidOperationException("The envelope's record does not match its kind");
    return *typed;
}

}  // namespace

// Sends the waiting events oldest first. It does not ask who the master is; EnqueueNetworkEvent
// does that before calling it.
void GameplayEventQueue::DispatchNetworkEvents() {
    while (!pendingNetworkEvents.empty()) {
        const std::shared_ptr<const Events::IGameEvent> gameEvent = std::move(pendingNetworkEvents.front());
        // Removed before sending, so an event that fails to serialize or send is logged and given
        // up, and the loop goes on with the next one.
        pendingNetworkEvents.pop_front();
        const std::string name = TypeName(*gameEvent);
        try {
            std::vector<uint8_t> bytes = Events::GameplayEventSerializer::SerializeGameplayEvent(*gameEvent);
            // Sent to the others only, because this client's subscribers already got the record
            // from its own bus in EnqueueRecord.
            link_.Raise(RoomEventCode::GameplayEvent, kelvo::platform::RoomValue(std::move(bytes)),
                           kelvo::platform::RaiseEventOptions::To(kelvo::platform::ReceiverGroup::Others));
            Log(Format("[Net] Sent gameplay event {0} (EventId={1}, State={2})", name, gameEvent->EventId(),
                       gameEvent->StateSequence()));
        } catch (const std::exception& e) {
            kelvo::platform::Log::Error("Error sending gameplay event " + name + ": " + e.what() + "\n");
        }
    }
}

// Entry point for events from the room. It only decodes and hands on; a payload that is not bytes
// or cannot be decoded is logged and dropped, and the exception does not reach the caller.
void GameplayEventQueue::OnGameplayEvent(const kelvo::platform::RoomEvent& roomEvent) {
    const kelvo::platform::RoomBytes* bytes = roomEvent.Payload.AsBytes();
    if (!bytes) {
        Log("[Net] Received gameplay event with unexpected payload type.");
        return;
    }
    try {
        const Events::GameplayEventEnvelope envelope =
            Events::GameplayEventSerializer::DeserializeGameplayEvent(*bytes);
        Log(Format("[Net] Received gameplay event {0} (EventId={1}, State={2})", KindName(envelope.Kind()),
                   envelope.EventId(), envelope.StateSequence()));
        HandleIncomingGameplayEvent(envelope);
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("Error deserializing gameplay event: ") + e.what() + "\n");
    }
}

// Moves the event to the main thread, where GameData and the bus are used. The envelope is copied
// into the task because the caller's one is gone by the time the task runs.
void GameplayEventQueue::HandleIncomingGameplayEvent(const Events::GameplayEventEnvelope& envelope) {
    std::weak_ptr<GameplayEventQueue* const> token = lifetime_;
    MainThreadDispatcher::Enqueue([token, envelope] {
        // If the queue was destroyed in the meantime the lock yields nothing, and the event is
        // dropped.
        if (const auto held = token.lock()) (*held)->PublishReceivedGameplayEvent(envelope);
    });
}

// Publishes a received record directly on the bus, not through EnqueueRecord: it keeps the
// sender's event id and state sequence, uses no number of this client and is not sent out again.
void GameplayEventQueue::PublishReceivedGameplayEvent(const Events::GameplayEventEnvelope& envelope) {
    using Kind = Events::GameplayEventKind;
    const Kind kind = envelope.Kind();
    if (IsLocalPlayerPending() && kind != Kind::PlayerAssignmentsChanged) {
        // A player waiting for the next deal sees only seat changes.
        Log(Format("[Net] Skipping {0} event - local player is pending", KindName(kind)));
        return;
    }

    // A generic lambda, so each record reaches the bus with the concrete type that PayloadAs has
    // checked.
    auto dispatch = [this](const auto& record) {
        Log("[Net] Dispatching " + TypeName(record) + " to event bus.");
        eventBus->Publish(record);
    };
    try {
        switch (kind) {
            case Kind::MatchStarted: dispatch(PayloadAs<Events::MatchStartedEvent>(envelope)); break;
            case Kind::RoundStarted: dispatch(PayloadAs<Events::RoundStartedEvent>(envelope)); break;
            case Kind::EngagementDeclared: dispatch(PayloadAs<Events::EngagementDeclaredEvent>(envelope)); break;
            case Kind::EngagementResolved: dispatch(PayloadAs<Events::EngagementResolvedEvent>(envelope)); break;
            case Kind::TrumpChosen: dispatch(PayloadAs<Events::TrumpChosenEvent>(envelope)); break;
            case Kind::TrickWon: dispatch(PayloadAs<Events::TrickWonEvent>(envelope)); break;
            case Kind::RoundScoreUpdated: dispatch(PayloadAs<Events::RoundScoreUpdatedEvent>(envelope)); break;
            case Kind::ActivePlayerChanged: dispatch(PayloadAs<Events::ActivePlayerChangedEvent>(envelope)); break;
            case Kind::ScoreSummaryUpdated: dispatch(PayloadAs<Events::ScoreSummaryUpdatedEvent>(envelope)); break;
            case Kind::RoundEnded: dispatch(PayloadAs<Events::RoundEndedEvent>(envelope)); break;
            case Kind::PlayerAssignmentsChanged:
                dispatch(PayloadAs<Events::PlayerAssignmentsChangedEvent>(envelope));
                break;
            case Kind::SingDeclared: dispatch(PayloadAs<Events::SingDeclaredEvent>(envelope)); break;
            case Kind::MatchEnded: dispatch(PayloadAs<Events::MatchEndedEvent>(envelope)); break;
            case Kind::CardsDealt: {
                const auto& dealt = PayloadAs<Events::CardsDealtEvent>(envelope);
                Log(Format("[Net] Dispatching CardsDealtEvent (Hands={0}) to event bus.", dealt.Hands().size()));
                // The deal's state is in place before the subscribers hear of the deal.
                ApplySerializedGameData(dealt.SerializedGameData(), "CardsDealtEvent");
                eventBus->Publish(dealt);
                break;
            }
            case Kind::CardPlayed: {
                const auto& played = PayloadAs<Events::CardPlayedEvent>(envelope);
                Log(Format("[Net] RECEIVED CardPlayedEvent: Player {0} played '{1}', MyLogicalPlayerId={2}",
                           played.PlayerId(), played.CardId(), BotFrontLocator::Current().MyLogicalPlayerId()));
                eventBus->Publish(played);
                break;
            }
            // TrumpSelectionOpened has no case above, so it ends here together with unknown
            // values.
            default: Log(Format("[Net] Received unsupported gameplay event kind: {0}", KindName(kind))); break;
        }
    } catch (...) {
        // Covers a record that does not match its kind as well as failing subscribers; each
        // message gets its own line, and nothing escapes into the dispatcher.
        for (const std::string& message : Events::PublishFailures::MessagesOf(std::current_exception())) {
            kelvo::platform::Log::Error(
                Format("Error publishing received gameplay event {0}: {1}", KindName(kind), message) + "\n");
        }
    }
}

// True while some seat lists this client's actor number as the player waiting for it. In a local
// match, or without a local player, nobody is pending and no event is held back.
bool GameplayEventQueue::IsLocalPlayerPending() const {
    if (link_.IsLocalMode()) return false;
    const auto local = link_.LocalPlayer();
    if (!local) return false;
    for (const PlayerAssignment& seat : GameData::PlayerAssignments()) {
        if (seat.PendingActorNumber == local->ActorNumber) return true;
    }
    return false;
}

// Loads a received state only if DeserializeIfNewer accepts it, so a late message cannot set
// GameData back to an older state. Missing or empty text means there is nothing to apply and is
// not logged.
void GameplayEventQueue::ApplySerializedGameData(const std::optional<std::string>& text, const std::string& source) {
    if (!text || text->empty()) return;
    if (GameData::DeserializeIfNewer(*text)) {
        Log("[Net] GameData updated from " + source + ".");
    } else {
        Log("[Net] Ignored stale GameData from " + source + ".");
    }
}

}  // namespace kelvo_game_logic
