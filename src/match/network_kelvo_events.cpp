// The gameplay event queue of the match controller: each step captures what its event must say when it
// queues it; the drain numbers the events and publishes them on the table's bus.
#include <algorithm>
#include <exception>
#include <limits>

#include "game_model/game_data.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_game_logic {

namespace Events = Infrastructure::Events;
using kelvo::platform::Format;

namespace {

// The copies are made when an event is queued, so a seat that changes before the drain does not
// alter an event already waiting. The order is that of the given list; sorting is left to the
// caller.
std::vector<Events::PlayerAssignmentSnapshot> SnapshotsOf(const std::vector<PlayerAssignment>& seats) {
    std::vector<Events::PlayerAssignmentSnapshot> snapshots;
    snapshots.reserve(seats.size());
    for (const PlayerAssignment& seat : seats) {
        snapshots.emplace_back(seat.LogicalPlayerId, seat.ActorNumber, seat.IsBot, seat.UserId, seat.DisplayName(),
                               seat.BotStatus);
    }
    return snapshots;
}

// An absent list becomes an empty one, so the event cannot tell "not set" from "set but empty".
// Callers that index the result must check its size first, as EnqueueRoundEndedEvent does.
std::vector<int32_t> CopyOf(const std::optional<std::vector<int>>& values) {
    return values ? std::vector<int32_t>(values->begin(), values->end()) : std::vector<int32_t>();
}

std::vector<std::vector<int32_t>> CopyOf(const std::optional<std::vector<std::vector<int>>>& rows) {
    std::vector<std::vector<int32_t>> copy;
    if (!rows) return copy;
    for (const auto& row : *rows) copy.emplace_back(row.begin(), row.end());
    return copy;
}

// Builds log text only. A seat without an actor number prints null, so seat 2 begins
// "{P2,Actor=null".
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

// Nothing is published here: the publisher waits in line until DispatchStateEvents runs it. It
// must therefore own all the values it reports, since the game state may have moved on by then.
void NetworkKelvo::EnqueueEvent(EventPublisher publisher) { pendingEventPublishers.push_back(std::move(publisher)); }

// Runs the publishers in the order they were queued. The queue is tested again on each pass, so
// events that subscribers queue while one is being published go out in the same drain, after those
// already waiting. The caller's name serves only the error log.
void NetworkKelvo::DispatchStateEvents(const std::optional<std::string>& caller) {
    while (!pendingEventPublishers.empty()) {
        // Taken off the queue before it runs, so that a drain started by a subscriber goes on from the next one.
        EventPublisher publisher = std::move(pendingEventPublishers.front());
        pendingEventPublishers.pop_front();
        // The number is taken before the publisher runs, so a nested drain gets later ones: if
        // event 7 sets off a drain, that drain starts at 8. A publisher that throws has used up
        // its number, which leaves a gap.
        const int64_t eventId = nextEventId++;
        try {
            // The state sequence is read now, not when the event was queued. Several events queued
            // in one step can thus carry the same sequence, and it may be later than the state
            // their other values were taken from.
            publisher(eventId, GameData::StateSequence());
        } catch (const std::exception& e) {
            kelvo::platform::Log::Error("Error publishing game event (caller: " + caller.value_or("unknown") + "): " +
                                        e.what() + "\n");
        } catch (...) {
            kelvo::platform::Log::Error("Error publishing game event (caller: " + caller.value_or("unknown") +
                                        "): unknown error\n");
        }
    }
}

// Move ids are given when an event is queued, unlike event ids, which are given at the drain.
// After ResetRoundTracking has set the counter to 0, the first move gets 1, the next 2.
int64_t NetworkKelvo::NextMoveId() {
    // The largest value is never handed out: after it comes 1 again.
    moveSequence = moveSequence >= std::numeric_limits<int64_t>::max() - 1 ? 1 : moveSequence + 1;
    return moveSequence;
}

// In local mode the event is dropped, not kept, so nothing piles up for a room that does not
// exist. On a client that is not the master the queue grows; once it is the master, the next event
// queued here sends the backlog first, oldest to newest.
void NetworkKelvo::EnqueueNetworkEvent(std::shared_ptr<const Events::IGameEvent> gameEvent) {
    if (!gameEvent || isLocalMode) return;
    pendingNetworkEvents.push_back(std::move(gameEvent));
    // Another client keeps its events until it has become the master.
    if (IsMasterPlayer()) DispatchNetworkEvents();
}

template <class TEvent, class Build>
void NetworkKelvo::EnqueueRecord(Build build) {
    EnqueueEvent([this, build = std::move(build)](int64_t eventId, int64_t stateSequence) {
        // One immutable record serves both the bus and the network queue, and shared ownership
        // keeps it alive while it waits to be sent. Local subscribers get it first; if building or
        // publishing throws, the network step is not reached.
        auto record = std::make_shared<const TEvent>(build(eventId, stateSequence));
        eventBus->Publish(*record);
        EnqueueNetworkEvent(record);
    });
}

// Looks up who holds a seat at this moment, so the Enqueue methods call it before they queue. A
// seat with no record is reported as a bot without a user id: seat 3 gives an empty id, true and
// "Player 3".
std::tuple<std::string, bool, std::string> NetworkKelvo::GetPlayerIdentity(int seat) const {
    for (const PlayerAssignment& record : GameData::PlayerAssignments()) {
        if (record.LogicalPlayerId == seat) return {record.UserId.value_or(std::string()), record.IsBot, record.DisplayName()};
    }
    return {std::string(), true, Format("Player {0}", seat)};
}

// Compares position by position, so both lists must be in the same order;
// EnqueuePlayerAssignmentsChangedEvent sorts by seat for this reason. Two absent lists are equal,
// but an absent list differs from an empty one, which lets a first, empty assignment list still
// count as a change.
bool NetworkKelvo::AreAssignmentsEqual(const std::optional<std::vector<Events::PlayerAssignmentSnapshot>>& previous,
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

// The leader is read from the game state at the time of the call, with seat 1 as the fallback. The
// current player must therefore already be the one who leads the next trick. The trick index is
// left alone; EnqueueTrickWonEvent and ResetRoundTracking change it.
void NetworkKelvo::ResetTrickTracking() {
    currentTrickCards.clear();
    currentTrickPoints = 0;
    currentTrickLeader = GameData::CurrentPlayer().value_or(1);
    currentTrickLeadingSuit.reset();
}

// Puts all counters of a round back to the start. Whatever an event needs from them must have been
// copied before this call.
void NetworkKelvo::ResetRoundTracking() {
    moveSequence = 0;
    currentTrickIndex = 0;
    ResetTrickTracking();
    engagementTrail.clear();
}

// The session id is copied, so the event names the session in which it was queued even if
// currentSessionId changes before the drain.
void NetworkKelvo::EnqueueMatchStartedEvent() {
    const kelvo::platform::Guid sessionId = currentSessionId;
    EnqueueRecord<Events::MatchStartedEvent>([sessionId](int64_t eventId, int64_t stateSequence) {
        return Events::MatchStartedEvent(eventId, stateSequence, sessionId);
    });
}

void NetworkKelvo::EnqueueRoundStartedEvent() {
    const auto& sheet = GameData::MatchScoreSheet();
    // The score sheet is taken to hold one row per finished part: with 3 rows this is part 4, and
    // with no sheet it is part 1. A row added before this call counts, so the order of the two
    // matters.
    const int32_t partNumber = sheet ? static_cast<int32_t>(sheet->size()) + 1 : 1;
    const int32_t partFirstPlayer = GameData::PartFirstPlayer().value_or(1);
    const std::optional<int32_t> partValue = GameData::PartValue();
    const std::optional<char16_t> partFire =
        GameData::PartFire() ? std::optional<char16_t>(static_cast<char16_t>(*GameData::PartFire())) : std::nullopt;
    auto assignments = SnapshotsOf(GameData::PlayerAssignments());
    EnqueueRecord<Events::RoundStartedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::RoundStartedEvent(eventId, stateSequence, partNumber, partFirstPlayer, partValue, partFire,
                                         assignments);
    });
}

// Takes a move id and also adds the bid to engagementTrail, which EnqueueEngagementResolvedEvent
// later reports as a whole. Each bid must pass through here before the resolved event is queued,
// or it is absent from that event's trail.
void NetworkKelvo::EnqueueEngagementDeclaredEvent(int playerId, const std::string& decision, int currentHighestBid,
                                                  int biddingOrderIndex) {
    const auto [userId, isBot, displayName] = GetPlayerIdentity(playerId);
    const int64_t moveId = NextMoveId();
    EnqueueRecord<Events::EngagementDeclaredEvent>(
        [=, userId = userId, isBot = isBot, displayName = displayName](int64_t eventId, int64_t stateSequence) {
            return Events::EngagementDeclaredEvent(eventId, stateSequence, moveId, playerId, decision, currentHighestBid,
                                                   biddingOrderIndex, userId, isBot, displayName);
        });
    engagementTrail.emplace_back(playerId, decision);
}

void NetworkKelvo::EnqueueEngagementResolvedEvent(int engagedPlayerId, int partValue) {
    // A copy is needed because ResetRoundTracking clears the member, possibly before the queue is
    // drained. The trail itself is not cleared here and lasts until that reset.
    auto trail = engagementTrail;
    EnqueueRecord<Events::EngagementResolvedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::EngagementResolvedEvent(eventId, stateSequence, engagedPlayerId, partValue, trail);
    });
}

void NetworkKelvo::EnqueueTrumpChosenEvent(int playerId, char trumpColor) {
    const auto [userId, isBot, displayName] = GetPlayerIdentity(playerId);
    const int64_t moveId = NextMoveId();
    EnqueueRecord<Events::TrumpChosenEvent>(
        [=, userId = userId, isBot = isBot, displayName = displayName](int64_t eventId, int64_t stateSequence) {
            return Events::TrumpChosenEvent(eventId, stateSequence, moveId, playerId, static_cast<char16_t>(trumpColor),
                                            userId, isBot, displayName);
        });
}

// Carries the hands as lists of card names along with the whole serialized state, which a
// receiving client applies before it publishes the deal. Both are taken at queue time, so they
// describe the same moment. Without decks the hand list stays empty.
void NetworkKelvo::EnqueueCardsDealtEvent() {
    std::vector<Events::PlayerHandSnapshot> hands;
    if (const auto& decks = GameData::PlayerDecks()) {
        for (size_t i = 0; i < decks->size(); ++i) {
            std::vector<std::string> cardIds;
            for (const Card& card : (*decks)[i]) cardIds.push_back(card.CardName());
            // Players are numbered from 1 and decks from 0, so deck 0 belongs to player 1.
            hands.emplace_back(static_cast<int32_t>(i + 1), std::move(cardIds));
        }
    }
    const std::string serializedGameData = GameData::Serialize();
    const int64_t moveId = NextMoveId();
    EnqueueRecord<Events::CardsDealtEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::CardsDealtEvent(eventId, stateSequence, moveId, hands, serializedGameData, std::string());
    });
    // Cards and points left from an earlier trick must not show up in the first trick of this
    // deal. The trick index is not touched.
    ResetTrickTracking();
}

// The card joins the trick before the list is copied, so the event's list includes the card it
// reports: the third card of a trick is sent with three entries. The hand count is taken from the
// caller as it is.
void NetworkKelvo::EnqueueCardPlayedEvent(int playerId, const std::string& cardName, int remainingHandCount) {
    currentTrickCards.emplace_back(playerId, cardName);
    const auto [userId, isBot, displayName] = GetPlayerIdentity(playerId);
    const int64_t moveId = NextMoveId();
    const int32_t trickIndex = currentTrickIndex;
    auto cardsInTrick = currentTrickCards;
    EnqueueRecord<Events::CardPlayedEvent>(
        [=, userId = userId, isBot = isBot, displayName = displayName](int64_t eventId, int64_t stateSequence) {
            return Events::CardPlayedEvent(eventId, stateSequence, moveId, playerId, cardName, trickIndex, cardsInTrick,
                                           remainingHandCount, userId, isBot, displayName);
        });
}

// Closes the current trick. The index, cards and points are copied first, because the last two
// statements move on to the next trick and empty the list. The current player should by then be
// the one to lead, since ResetTrickTracking reads it.
void NetworkKelvo::EnqueueTrickWonEvent(int winnerPlayerId) {
    const int64_t moveId = NextMoveId();
    const int32_t trickIndex = currentTrickIndex;
    auto cards = currentTrickCards;
    const int32_t trickPoints = currentTrickPoints;
    EnqueueRecord<Events::TrickWonEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::TrickWonEvent(eventId, stateSequence, moveId, winnerPlayerId, trickIndex, cards, trickPoints);
    });
    ++currentTrickIndex;
    ResetTrickTracking();
}

void NetworkKelvo::EnqueueRoundScoreUpdatedEvent() {
    // The index is taken as it stands. Queued after EnqueueTrickWonEvent has closed trick 4, this
    // event carries 5.
    const int32_t trickIndex = currentTrickIndex;
    auto partScore = CopyOf(GameData::PartScore());
    const int32_t totalSungPoints = GameData::TotalSungPoints();
    const bool hasSungThisTurn = GameData::HasSungThisTurn();
    EnqueueRecord<Events::RoundScoreUpdatedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::RoundScoreUpdatedEvent(eventId, stateSequence, trickIndex, partScore, totalSungPoints,
                                              hasSungThisTurn);
    });
}

// Uses up no move id: it reports whose turn it is, not an action by a player. The reason is passed
// on unchanged.
void NetworkKelvo::EnqueueActivePlayerChangedEvent(int playerId, const std::string& reason) {
    EnqueueRecord<Events::ActivePlayerChangedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::ActivePlayerChangedEvent(eventId, stateSequence, playerId, reason);
    });
}

void NetworkKelvo::EnqueueScoreboardSummaryEvent() {
    auto matchScores = CopyOf(GameData::MatchScoreSheet());
    EnqueueRecord<Events::ScoreSummaryUpdatedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::ScoreSummaryUpdatedEvent(eventId, stateSequence, matchScores);
    });
}

// Works out the round's winner from the current score and contract, then resets the round's
// counters. The last trick, score and bidding events must be queued before it, as afterwards the
// trick index and move sequence are back at 0 and the trail is empty.
void NetworkKelvo::EnqueueRoundEndedEvent() {
    auto partScore = CopyOf(GameData::PartScore());
    // The engaged team makes the round when its score reaches the contract; otherwise the defenders take it.
    const int engagedTeam = GameData::EngagedPlayer().value_or(0) % 2 == 1 ? 1 : 2;
    const size_t engagedIndex = static_cast<size_t>(engagedTeam - 1);
    const int engagedScore = engagedIndex < partScore.size() ? partScore[engagedIndex] : 0;
    const auto& contract = GameData::PartValue();
    // There are two teams, so 3 minus one team's number is the other. If player 3 is engaged for
    // 100 and team 1 has 90, the winner is 3 - 1 = 2; with exactly 100 it is team 1.
    const int32_t winnerTeamId = contract && engagedScore >= *contract ? engagedTeam : 3 - engagedTeam;
    auto matchScoreSheet = CopyOf(GameData::MatchScoreSheet());
    EnqueueRecord<Events::RoundEndedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::RoundEndedEvent(eventId, stateSequence, partScore, winnerTeamId, matchScoreSheet);
    });
    ResetRoundTracking();
}

void NetworkKelvo::EnqueuePlayerAssignmentsChangedEvent(const std::string& reason) {
    std::vector<Events::PlayerAssignmentSnapshot> assignments = SnapshotsOf(GameData::PlayerAssignments());
    // Sorting keeps a mere change of order in the seat list from looking like a change of seats.
    std::stable_sort(assignments.begin(), assignments.end(),
                     [](const auto& a, const auto& b) { return a.LogicalPlayerId() < b.LogicalPlayerId(); });
    if (AreAssignmentsEqual(lastPublishedAssignments, assignments)) {
        Log("[Net] Skipping PlayerAssignmentsChangedEvent (no actual changes, reason=" + reason + ")");
        return;
    }
    // Remembered at queue time rather than at the drain, so a second call with the same seats is
    // skipped even while the first event is still waiting.
    lastPublishedAssignments = assignments;
    EnqueueRecord<Events::PlayerAssignmentsChangedEvent>([this, assignments, reason](int64_t eventId, int64_t stateSequence) {
        // This is logged inside the builder, so the line appears when the event really goes out,
        // with the seats as captured.
        Log("[Net] Publishing PlayerAssignmentsChangedEvent reason=" + reason + ", assignments=[" + SeatsText(assignments) +
            "]");
        return Events::PlayerAssignmentsChangedEvent(eventId, stateSequence, assignments, reason);
    });
}

// The total of sung points is read when the event is queued; it includes pointsAwarded only if the
// caller has already added them to the game state.
void NetworkKelvo::EnqueueSingDeclaredEvent(int playerId, char color, int pointsAwarded) {
    const auto [userId, isBot, displayName] = GetPlayerIdentity(playerId);
    const int64_t moveId = NextMoveId();
    const int32_t totalSungPoints = GameData::TotalSungPoints();
    EnqueueRecord<Events::SingDeclaredEvent>(
        [=, userId = userId, isBot = isBot, displayName = displayName](int64_t eventId, int64_t stateSequence) {
            return Events::SingDeclaredEvent(eventId, stateSequence, moveId, playerId, static_cast<char16_t>(color),
                                             pointsAwarded, totalSungPoints, userId, isBot, displayName);
        });
}

void NetworkKelvo::EnqueueMatchEndedEvent(const std::array<int, 2>& totals) {
    const int32_t team1Total = totals[0];
    const int32_t team2Total = totals[1];
    // A tie goes to team 2.
    const int32_t winningTeamId = team1Total > team2Total ? 1 : 2;
    EnqueueRecord<Events::MatchEndedEvent>([=](int64_t eventId, int64_t stateSequence) {
        return Events::MatchEndedEvent(eventId, stateSequence, team1Total, team2Total, winningTeamId);
    });
}

}  // namespace kelvo_game_logic
