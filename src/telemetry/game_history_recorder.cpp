// Construction, sessions and disposal of the game history.
#include "telemetry/game_history_recorder.h"

#include "game_model/events/gameplay_events.h"
#include "platform/core/errors.h"

namespace kelvo_game_logic::Infrastructure::Logging {

namespace Ev = kelvo_game_logic::Infrastructure::Events;

GameHistoryRecorder::GameHistoryRecorder(std::shared_ptr<Ev::IGameEventBus> eventBus, HeaderFactory headerFactory) {
    if (!eventBus) throw kelvo::platform::ArgumentNullException("eventBus");
    if (!headerFactory) throw kelvo::platform::ArgumentNullException("headerFactory");
    headerFactory_ = std::move(headerFactory);
    gameStack_ = std::make_shared<GameStack>(headerFactory_());

    Subscribe<Ev::MatchStartedEvent>(*eventBus);
    Subscribe<Ev::RoundStartedEvent>(*eventBus);
    Subscribe<Ev::CardsDealtEvent>(*eventBus);
    Subscribe<Ev::CardPlayedEvent>(*eventBus);
    Subscribe<Ev::TrickWonEvent>(*eventBus);
    Subscribe<Ev::ActivePlayerChangedEvent>(*eventBus);
    Subscribe<Ev::RoundScoreUpdatedEvent>(*eventBus);
    Subscribe<Ev::RoundEndedEvent>(*eventBus);
    Subscribe<Ev::ScoreSummaryUpdatedEvent>(*eventBus);
    Subscribe<Ev::SingDeclaredEvent>(*eventBus);
    Subscribe<Ev::PlayerAssignmentsChangedEvent>(*eventBus);
    Subscribe<Ev::EngagementDeclaredEvent>(*eventBus);
}

GameHistoryRecorder::~GameHistoryRecorder() { Dispose(); }

template <class TEvent>
void GameHistoryRecorder::Subscribe(Ev::IGameEventBus& bus) {
    // Each handler ignores its event: the stack holds only its header, and a new session resets it.
    subscriptions_.push_back(bus.Subscribe<TEvent>([](TEvent) {}));
}

void GameHistoryRecorder::BeginNewSession() { gameStack_->Reset(headerFactory_()); }

void GameHistoryRecorder::Dispose() {
    for (auto& subscription : subscriptions_) subscription->Dispose();
    subscriptions_.clear();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
