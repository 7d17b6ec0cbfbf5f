// Turns the gameplay events of a match's event bus into table commands: fourteen event kinds are
// subscribed, each becomes one or two commands raised in order through CommandGenerated. The echo of a
// move the local player showed in advance (a bid, a trump, a sing, a card) confirms its prediction and
// raises nothing. A new adapter is made for every attachment of the table to a bus.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "platform/core/disposable.h"
#include "table/game_table_commands.h"
#include "table/optimistic_update_manager.h"
#include "table/table_event.h"

namespace kelvo_ui::GameTable {

class PresentationAdapter {
public:
    // Raises ArgumentNullException("eventBus") without a bus. Subscribes nothing yet.
    PresentationAdapter(std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> eventBus,
                        std::optional<std::string> scope);
    ~PresentationAdapter();
    PresentationAdapter(const PresentationAdapter&) = delete;
    PresentationAdapter& operator=(const PresentationAdapter&) = delete;

    // None allowed: then no event is taken for an echo.
    void SetOptimisticUpdateManager(OptimisticUpdateManager* manager) { optimisticUpdateManager_ = manager; }
    // Subscribes the fourteen handlers in order, with the adapter's scope. Once per adapter.
    void Initialize();
    // Ends every subscription, once; CommandGenerated and the manager stay.
    void Dispose();

    void Emit(const Commands::CommandPtr& command);
    Commands::CommandMetadata CreateMetadata(int64_t eventId, int64_t stateSequence,
                                             std::optional<int64_t> moveId) const;

    size_t SubscriptionCount() const { return subscriptions_.size(); }

    TableEvent<const Commands::CommandPtr&> CommandGenerated;

private:
    template <class TEvent>
    void Subscribe(void (PresentationAdapter::*handler)(const TEvent&));

    // Echo check: true (the prediction confirmed, the log written) when the event is the echo of one.
    bool IsEcho(PredictionActionType type, const std::string& key, const std::string& skippedLine);

    void OnRoundStarted(const kelvo_game_logic::Infrastructure::Events::RoundStartedEvent& e);
    void OnEngagementDeclared(const kelvo_game_logic::Infrastructure::Events::EngagementDeclaredEvent& e);
    void OnEngagementResolved(const kelvo_game_logic::Infrastructure::Events::EngagementResolvedEvent& e);
    void OnTrumpChosen(const kelvo_game_logic::Infrastructure::Events::TrumpChosenEvent& e);
    void OnCardsDealt(const kelvo_game_logic::Infrastructure::Events::CardsDealtEvent& e);
    void OnCardPlayed(const kelvo_game_logic::Infrastructure::Events::CardPlayedEvent& e);
    void OnTrickWon(const kelvo_game_logic::Infrastructure::Events::TrickWonEvent& e);
    void OnRoundScoreUpdated(const kelvo_game_logic::Infrastructure::Events::RoundScoreUpdatedEvent& e);
    void OnRoundEnded(const kelvo_game_logic::Infrastructure::Events::RoundEndedEvent& e);
    void OnPlayerAssignmentsChanged(const kelvo_game_logic::Infrastructure::Events::PlayerAssignmentsChangedEvent& e);
    void OnSingDeclared(const kelvo_game_logic::Infrastructure::Events::SingDeclaredEvent& e);
    void OnMatchStarted(const kelvo_game_logic::Infrastructure::Events::MatchStartedEvent& e);
    void OnActivePlayerChanged(const kelvo_game_logic::Infrastructure::Events::ActivePlayerChangedEvent& e);
    void OnScoreSummaryUpdated(const kelvo_game_logic::Infrastructure::Events::ScoreSummaryUpdatedEvent& e);

    std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> eventBus_;
    std::optional<std::string> scope_;
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions_;
    OptimisticUpdateManager* optimisticUpdateManager_ = nullptr;
};

}  // namespace kelvo_ui::GameTable
