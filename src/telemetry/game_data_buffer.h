// Collects, from the gameplay events of one match controller's bus, what the round checkpoints need: the
// match (session), the round in progress and the rounds that ended but have not been sent yet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "platform/core/disposable.h"
#include "telemetry/round_checkpoint_document.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class GameDataBuffer {
public:
    struct SessionState {
        std::string GameId;
        std::string SessionId;
    };
    struct RoundState {
        int32_t RoundId = 0;
        bool IsComplete = false;
    };

    // Raises ArgumentNullException naming "eventBus" when it is absent.
    explicit GameDataBuffer(std::shared_ptr<Events::IGameEventBus> eventBus);
    ~GameDataBuffer();
    GameDataBuffer(const GameDataBuffer&) = delete;
    GameDataBuffer& operator=(const GameDataBuffer&) = delete;

    // A round is in progress, or ended rounds are still waiting to be sent.
    bool HasUnflushedData() const { return currentRound_.has_value() || !completedRounds_.empty(); }
    // Rounds closed since the last match start; after a round end, the id of the round it closed.
    int32_t CompletedRoundCount() const { return closedRoundCount_; }
    bool HasSession() const { return session_.has_value(); }
    const std::optional<RoundState>& CurrentRound() const { return currentRound_; }

    // The round in progress as a partial document; none without a session or a round in progress.
    std::optional<RoundCheckpointDocument> BuildPartialRoundCheckpoint() const;

    // Ends the subscriptions and forgets everything. A second call does nothing.
    void Dispose();

private:
    template <class TEvent>
    void Subscribe(Events::IGameEventBus& bus, void (GameDataBuffer::*handler)(const TEvent&));
    template <class TEvent>
    void SubscribeIgnored(Events::IGameEventBus& bus);

    void OnMatchStarted(const Events::MatchStartedEvent& gameEvent);
    void OnCardsDealt(const Events::CardsDealtEvent& gameEvent);
    void OnRoundEnded(const Events::RoundEndedEvent& gameEvent);

    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions_;
    std::optional<SessionState> session_;
    std::vector<RoundState> completedRounds_;
    std::optional<RoundState> currentRound_;
    int32_t closedRoundCount_ = 0;
    bool disposed_ = false;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
