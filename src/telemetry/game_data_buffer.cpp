// The session and round bookkeeping of the round-checkpoint buffer.
#include "telemetry/game_data_buffer.h"

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace kelvo_game_logic::Infrastructure::Logging {

namespace Ev = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::Log;

GameDataBuffer::GameDataBuffer(std::shared_ptr<Ev::IGameEventBus> eventBus) {
    if (!eventBus) throw kelvo::platform::ArgumentNullException("eventBus");
    Subscribe<Ev::MatchStartedEvent>(*eventBus, &GameDataBuffer::OnMatchStarted);
    Subscribe<Ev::CardsDealtEvent>(*eventBus, &GameDataBuffer::OnCardsDealt);
    // The round's contents (bids, trump, cards, tricks, sung suits, totals) are read from these.
    SubscribeIgnored<Ev::EngagementDeclaredEvent>(*eventBus);
    SubscribeIgnored<Ev::EngagementResolvedEvent>(*eventBus);
    SubscribeIgnored<Ev::TrumpChosenEvent>(*eventBus);
    SubscribeIgnored<Ev::CardPlayedEvent>(*eventBus);
    SubscribeIgnored<Ev::TrickWonEvent>(*eventBus);
    SubscribeIgnored<Ev::SingDeclaredEvent>(*eventBus);
    SubscribeIgnored<Ev::ScoreSummaryUpdatedEvent>(*eventBus);
    Subscribe<Ev::RoundEndedEvent>(*eventBus, &GameDataBuffer::OnRoundEnded);
}

GameDataBuffer::~GameDataBuffer() { Dispose(); }

template <class TEvent>
void GameDataBuffer::Subscribe(Ev::IGameEventBus& bus, void (GameDataBuffer::*handler)(const TEvent&)) {
    subscriptions_.push_back(bus.Subscribe<TEvent>([this, handler](TEvent gameEvent) { (this->*handler)(gameEvent); }));
}

template <class TEvent>
void GameDataBuffer::SubscribeIgnored(Ev::IGameEventBus& bus) {
    subscriptions_.push_back(bus.Subscribe<TEvent>([](TEvent) {}));
}

void GameDataBuffer::OnMatchStarted(const Ev::MatchStartedEvent& gameEvent) {
    Log::Info(kelvo::platform::Format("[GameDataBuffer] MatchStarted: SessionId={0}", gameEvent.SessionId().ToString()));
    const std::string id = gameEvent.SessionId().ToString("N");
    session_ = SessionState{id, id};
    completedRounds_.clear();
    currentRound_.reset();
    closedRoundCount_ = 0;
}

void GameDataBuffer::OnCardsDealt(const Ev::CardsDealtEvent&) {
    if (currentRound_) {
        Log::Warning("[GameDataBuffer] Previous round was not completed before new CardsDealt; closing it now.");
        completedRounds_.push_back(*currentRound_);
        ++closedRoundCount_;
    }
    Log::Info(kelvo::platform::Format("[GameDataBuffer] CardsDealt: RoundId will be {0}", closedRoundCount_ + 1));
    currentRound_ = RoundState{closedRoundCount_ + 1, false};
}

void GameDataBuffer::OnRoundEnded(const Ev::RoundEndedEvent& gameEvent) {
    if (!currentRound_) {
        Log::Warning("[GameDataBuffer] RoundEnded received but no current round.");
        return;
    }
    Log::Info(kelvo::platform::Format("[GameDataBuffer] RoundEnded: RoundId={0}, WinnerTeamId={1}", currentRound_->RoundId,
                                      gameEvent.WinnerTeamId()));
    currentRound_->IsComplete = true;
    completedRounds_.push_back(*currentRound_);
    ++closedRoundCount_;
    currentRound_.reset();
}

std::optional<RoundCheckpointDocument> GameDataBuffer::BuildPartialRoundCheckpoint() const {
    if (!session_ || !currentRound_) return std::nullopt;
    RoundCheckpointDocument document;
    document.GameId = session_->GameId;
    document.SessionId = session_->SessionId;
    document.RoundId = currentRound_->RoundId;
    document.IsPartial = true;
    document.CreatedUtc = kelvo::platform::Clock::UtcNow().ToUnixMilliseconds();
    return document;
}

void GameDataBuffer::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    for (auto& subscription : subscriptions_) subscription->Dispose();
    subscriptions_.clear();
    session_.reset();
    completedRounds_.clear();
    currentRound_.reset();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
