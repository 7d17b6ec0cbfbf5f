// Keeps the game history of one match controller: a game stack under a header that the controller's
// factory makes, fed by the gameplay events of the controller's bus. Each deal starts the stack afresh;
// events that come before the first deal of a session wait in a queue and follow the deal's initial state.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "platform/core/disposable.h"
#include "telemetry/game_move_type.h"
#include "telemetry/game_stack.h"
#include "telemetry/game_stack_header.h"
#include "telemetry/text_dictionary.h"

namespace kelvo_game_logic::Infrastructure::Logging {

// A move that arrived before the stack held its initial state.
struct PendingMoveRecord {
    GameMoveType MoveType;
    int64_t StateSequence;
    // None: the snapshot text is taken when the move is recorded.
    std::optional<std::string> SerializedGameData;
    TextDictionary Metadata;
};

class GameHistoryRecorder {
public:
    // A factory that gives no header makes the stack's reset raise for "header".
    using HeaderFactory = std::function<std::optional<GameStackHeader>()>;

    // Raises ArgumentNullException naming "eventBus" or "headerFactory" when one is absent. Calls the
    // factory once for the stack's header, then subscribes to the match's gameplay events.
    GameHistoryRecorder(std::shared_ptr<Events::IGameEventBus> eventBus, HeaderFactory headerFactory);
    ~GameHistoryRecorder();
    GameHistoryRecorder(const GameHistoryRecorder&) = delete;
    GameHistoryRecorder& operator=(const GameHistoryRecorder&) = delete;

    const std::shared_ptr<GameStack>& GetGameStack() const { return gameStack_; }
    void SetGameStack(std::shared_ptr<GameStack> stack) { gameStack_ = std::move(stack); }
    const std::deque<PendingMoveRecord>& PendingMoves() const { return pendingMoves_; }

    // A new match: the queue is emptied and the stack starts again under a new header from the factory.
    void BeginNewSession();
    // Ends the subscriptions; the stack stays readable. A second call does nothing.
    void Dispose();

    // The round-start JSON text of a deal's snapshot and header; none when building it failed (logged).
    static std::optional<std::string> BuildRoundStartJson(std::string_view serializedGameData, std::string_view header);

private:
    template <class TEvent>
    void Subscribe(Events::IGameEventBus& bus, void (GameHistoryRecorder::*handler)(const TEvent&));

    GameStack& Stack() const;
    // Straight onto the stack once it holds its initial state; into the queue before.
    void RecordOrQueue(GameMoveType moveType, TextDictionary metadata, int64_t stateSequence);

    void OnMatchStarted(const Events::MatchStartedEvent& gameEvent);
    void OnRoundStarted(const Events::RoundStartedEvent& gameEvent);
    void OnCardsDealt(const Events::CardsDealtEvent& gameEvent);
    void OnCardPlayed(const Events::CardPlayedEvent& gameEvent);
    void OnTrickWon(const Events::TrickWonEvent& gameEvent);
    void OnActivePlayerChanged(const Events::ActivePlayerChangedEvent& gameEvent);
    void OnRoundScoreUpdated(const Events::RoundScoreUpdatedEvent& gameEvent);
    void OnRoundEnded(const Events::RoundEndedEvent& gameEvent);
    void OnScoreSummaryUpdated(const Events::ScoreSummaryUpdatedEvent& gameEvent);
    void OnSingDeclared(const Events::SingDeclaredEvent& gameEvent);
    void OnPlayerAssignmentsChanged(const Events::PlayerAssignmentsChangedEvent& gameEvent);
    void OnEngagementDeclared(const Events::EngagementDeclaredEvent& gameEvent);

    HeaderFactory headerFactory_;
    std::shared_ptr<GameStack> gameStack_;
    std::deque<PendingMoveRecord> pendingMoves_;
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions_;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
