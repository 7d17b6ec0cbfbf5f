// The gameplay event queue of a match controller: each step of the match captures what its event must say
// when it queues it; the drain numbers the events in order and publishes them on the table's bus. On an
// online table the master sends every published event to the other clients as room event 19, and another
// client publishes what it receives on its own bus, with the master's ids and sequences. The queue also
// keeps what the records carry across events: the trick in play, the bids of the deal, the move count and
// the seating last announced.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "match/trick_tracking.h"

namespace kelvo::platform {
class Guid;
struct RoomEvent;
}  // namespace kelvo::platform

namespace kelvo_game_logic {

namespace Infrastructure::Events {
class IGameEvent;
class IGameEventBus;
class GameplayEventEnvelope;
}  // namespace Infrastructure::Events

class RoomLink;

class GameplayEventQueue {
public:
    using EventPublisher = std::function<void(int64_t eventId, int64_t stateSequence)>;
    using AssignmentSnapshots = std::vector<Infrastructure::Events::PlayerAssignmentSnapshot>;

    GameplayEventQueue(std::shared_ptr<Infrastructure::Events::IGameEventBus> bus, const RoomLink& link);
    ~GameplayEventQueue();
    GameplayEventQueue(const GameplayEventQueue&) = delete;
    GameplayEventQueue& operator=(const GameplayEventQueue&) = delete;

    // --- The queue ---------------------------------------------------------------------------------------

    void EnqueueEvent(EventPublisher publisher);
    // Publishes the queued events in order, one at a time: each takes the next event id and the current
    // state sequence. A subscriber may queue more, or drain again; a failing publisher keeps its id.
    void DispatchStateEvents(const std::optional<std::string>& caller);
    // The next move id of the deal; the largest value is never handed out (after it comes 1 again).
    int64_t NextMoveId();
    // Empties both queues.
    void Clear();

    size_t PendingEventCount() const { return pendingEventPublishers.size(); }
    const std::deque<std::shared_ptr<const Infrastructure::Events::IGameEvent>>& PendingNetworkEvents() const {
        return pendingNetworkEvents;
    }
    int64_t MoveSequence() const { return moveSequence; }
    void SetMoveSequence(int64_t value) { moveSequence = value; }
    const std::vector<Infrastructure::Events::EngagementEntrySnapshot>& EngagementTrail() const {
        return engagementTrail;
    }

    // --- What the records carry -------------------------------------------------------------------------

    TrickTracking& Trick() { return trick_; }
    const TrickTracking& Trick() const { return trick_; }
    // A new trick led by the current seat.
    void ResetTrickTracking();
    // A new deal: move ids from 1, the first trick, no bids.
    void ResetRoundTracking();
    // (userId, isBot, displayName) of the seat's record, or ("", true, "Player {seat}") without one.
    static std::tuple<std::string, bool, std::string> GetPlayerIdentity(int seat);
    static bool AreAssignmentsEqual(const std::optional<AssignmentSnapshots>& previous,
                                    const std::optional<AssignmentSnapshots>& current);

    // --- The records, captured now and numbered when published ---------------------------------------------

    void EnqueueMatchStartedEvent(const kelvo::platform::Guid& sessionId);
    void EnqueueRoundStartedEvent();
    void EnqueueEngagementDeclaredEvent(int playerId, const std::string& decision, int currentHighestBid,
                                        int biddingOrderIndex);
    void EnqueueEngagementResolvedEvent(int engagedPlayerId, int partValue);
    void EnqueueTrumpChosenEvent(int playerId, char trumpColor);
    void EnqueueCardsDealtEvent();
    void EnqueueCardPlayedEvent(int playerId, const std::string& cardName, int remainingHandCount);
    void EnqueueTrickWonEvent(int winnerPlayerId);
    void EnqueueRoundScoreUpdatedEvent();
    void EnqueueActivePlayerChangedEvent(int playerId, const std::string& reason);
    void EnqueueScoreboardSummaryEvent();
    void EnqueueRoundEndedEvent();
    // Queued only when the seating differs from the last one announced.
    void EnqueuePlayerAssignmentsChangedEvent(const std::string& reason);
    void EnqueueSingDeclaredEvent(int playerId, char color, int pointsAwarded);
    void EnqueueMatchEndedEvent(const std::array<int, 2>& totals);

    // --- On the wire -------------------------------------------------------------------------------------

    // Keeps a published event for the other clients of an online table (a local game keeps nothing) and, on
    // the master, sends it at once.
    void EnqueueNetworkEvent(std::shared_ptr<const Infrastructure::Events::IGameEvent> gameEvent);
    // Master: sends the kept events to the other clients as room event 19, oldest first.
    void DispatchNetworkEvents();
    // Room event 19 on a client that is not the master.
    void OnGameplayEvent(const kelvo::platform::RoomEvent& roomEvent);
    // Publishes a received event at the next drain of the main-thread queue.
    void HandleIncomingGameplayEvent(const Infrastructure::Events::GameplayEventEnvelope& envelope);
    void PublishReceivedGameplayEvent(const Infrastructure::Events::GameplayEventEnvelope& envelope);
    // The local player waits on some seat for the next deal.
    bool IsLocalPlayerPending() const;
    // Loads a snapshot text only when it is newer than the local state.
    static void ApplySerializedGameData(const std::optional<std::string>& text, const std::string& source);

private:
    // Queues a publisher that builds the record, publishes it on the bus and keeps it for the wire.
    template <class TEvent, class Build>
    void EnqueueRecord(Build build);

    std::shared_ptr<Infrastructure::Events::IGameEventBus> eventBus;
    const RoomLink& link_;
    std::deque<EventPublisher> pendingEventPublishers;
    std::deque<std::shared_ptr<const Infrastructure::Events::IGameEvent>> pendingNetworkEvents;
    int64_t nextEventId = 1;
    int64_t moveSequence = 0;
    TrickTracking trick_;
    std::optional<AssignmentSnapshots> lastPublishedAssignments;
    std::vector<Infrastructure::Events::EngagementEntrySnapshot> engagementTrail;
    // Held weakly by the received events waiting in the main-thread queue.
    std::shared_ptr<GameplayEventQueue* const> lifetime_;
};

}  // namespace kelvo_game_logic
