// Gameplay events on the wire: the master sends every published event to the other clients as room event
// 19; another client publishes what it receives on its own bus, at the next drain of the main-thread queue,
// with the master's event ids and sequences.
#include <exception>
#include <memory>

#include "game_model/events/gameplay_event_serializer.h"
#include "game_model/game_data.h"
#include "platform/host/main_thread_dispatcher.h"
#include "match/network_kelvo.h"
#include "platform/rooms/room_event.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_game_logic {

namespace Events = Infrastructure::Events;
using kelvo::platform::Format;
using kelvo_ai::MainThreadDispatcher;

namespace {

// "CardPlayedEvent" from "kelvo_game_logic.Infrastructure.Events.CardPlayedEvent".
std::string TypeName(const Events::IGameEvent& gameEvent) {
    const std::string_view full = gameEvent.GetTypeFullName();
    const size_t dot = full.rfind('.');
    return std::string(dot == std::string_view::npos ? full : full.substr(dot + 1));
}

// The switch has no default, which lets compilers that warn about unhandled enumerators point out
// a new kind. "Unknown" is left for a number that matches none of them.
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
    return "Unknown";
}

template <class TEvent>
const TEvent& PayloadAs(const Events::GameplayEventEnvelope& envelope) {
    const auto* typed = dynamic_cast<const TEvent*>(envelope.Payload().get());
    if (!typed) throw kelvo::platform::InvalidOperationException("The envelope's record does not match its kind");
    return *typed;
}

}  // namespace

// Sends the waiting events oldest first. It does not check the role itself; EnqueueNetworkEvent
// calls it only on the master. Only the other clients are addressed, because this one has already
// published the record on its own bus.
void NetworkKelvo::DispatchNetworkEvents() {
    while (!pendingNetworkEvents.empty()) {
        const std::shared_ptr<const Events::IGameEvent> gameEvent = std::move(pendingNetworkEvents.front());
        // Taken off before the attempt to send, so an event that fails is logged and dropped. It
        // is not tried again, and it does not hold up those behind it.
        pendingNetworkEvents.pop_front();
        // Fetched outside the try block because the catch needs the name as well.
        const std::string name = TypeName(*gameEvent);
        try {
            std::vector<uint8_t> bytes = Events::GameplayEventSerializer::SerializeGameplayEvent(*gameEvent);
            RaiseRoomEvent(RoomEventCode::GameplayEvent, kelvo::platform::RoomValue(std::move(bytes)),
                           kelvo::platform::RaiseEventOptions::To(kelvo::platform::ReceiverGroup::Others));
            Log(Format("[Net] Sent gameplay event {0} (EventId={1}, State={2})", name, gameEvent->EventId(),
                       gameEvent->StateSequence()));
        } catch (const std::exception& e) {
            kelvo::platform::Log::Error("Error sending gameplay event " + name + ": " + e.what() + "\n");
        }
    }
}

// First step on the receiving side: bytes become an envelope here, and the envelope goes on to
// HandleIncomingGameplayEvent. A payload that is not bytes is only logged, and bytes that fail to
// decode end in the catch, so a bad message does not disturb the caller.
void NetworkKelvo::OnGameplayEvent(const kelvo::platform::RoomEvent& roomEvent) {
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

// Moves the work to the main-thread queue. The envelope is captured by value because the caller's
// one is gone by the time the queue is drained.
void NetworkKelvo::HandleIncomingGameplayEvent(const Events::GameplayEventEnvelope& envelope) {
    // The controller may be destroyed while the task waits. The task holds only a weak token, so
    // if lifetime_ has been released by then, the lock fails and the event is dropped. A raw this
    // would dangle.
    std::weak_ptr<NetworkKelvo* const> token = lifetime_;
    MainThreadDispatcher::Enqueue([token, envelope] {
        if (const auto held = token.lock()) (*held)->PublishReceivedGameplayEvent(envelope);
    });
}

// Publishes straight on the bus, not through EnqueueRecord, so the record keeps the numbers it
// came with and is not sent out to the room again.
void NetworkKelvo::PublishReceivedGameplayEvent(const Events::GameplayEventEnvelope& envelope) {
    using Kind = Events::GameplayEventKind;
    const Kind kind = envelope.Kind();
    // The skip also covers CardsDealt, so the state that a deal carries is not applied while the
    // local player is still pending. Seat changes must pass, since they are how this client's
    // subscribers learn about the seats.
    if (IsLocalPlayerPending() && kind != Kind::PlayerAssignmentsChanged) {
        // A player waiting for the next deal sees only seat changes.
        Log(Format("[Net] Skipping {0} event - local player is pending", KindName(kind)));
        return;
    }

    // The parameter is generic so that the bus receives each record as its concrete type and not
    // as the common base.
    auto dispatch = [this](const auto& record) {
        Log("[Net] Dispatching " + TypeName(record) + " to event bus.");
        eventBus->Publish(record);
    };
    // Covers both a payload of the wrong type and a subscriber that throws, so neither exception
    // reaches the main-thread dispatcher.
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
                // Published even if the state was ignored as stale or was empty: the subscribers
                // still hear of the deal.
                eventBus->Publish(dealt);
                break;
            }
            case Kind::CardPlayed: {
                const auto& played = PayloadAs<Events::CardPlayedEvent>(envelope);
                Log(Format("[Net] RECEIVED CardPlayedEvent: Player {0} played '{1}', MyLogicalPlayerId={2}",
                           played.PlayerId(), played.CardId(), BotFront().MyLogicalPlayerId()));
                eventBus->Publish(played);
                break;
            }
            // A kind without a case above is logged and otherwise ignored.
            default: Log(Format("[Net] Received unsupported gameplay event kind: {0}", KindName(kind))); break;
        }
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(
            Format("Error publishing received gameplay event {0}: {1}", KindName(kind), e.what()) + "\n");
    }
}

// True if some seat names the local player's actor number as the one waiting for it. In local
// mode, or without a client or local player, nobody can be waiting, so the answer is false.
bool NetworkKelvo::IsLocalPlayerPending() const {
    if (isLocalMode || !roomsClient_) return false;
    const auto local = roomsClient_->LocalPlayer();
    if (!local) return false;
    for (const PlayerAssignment& seat : GameData::PlayerAssignments()) {
        if (seat.PendingActorNumber == local->ActorNumber) return true;
    }
    return false;
}

// An absent or empty text is passed over silently. Otherwise DeserializeIfNewer decides whether
// the state is taken over, which matters because an older text can arrive after a newer one. The
// source only labels the log line.
void NetworkKelvo::ApplySerializedGameData(const std::optional<std::string>& text, const std::string& source) {
    if (!text || text->empty()) return;
    if (GameData::DeserializeIfNewer(*text)) {
        Log("[Net] GameData updated from " + source + ".");
    } else {
        Log("[Net] Ignored stale GameData from " + source + ".");
    }
}

}  // namespace kelvo_game_logic
