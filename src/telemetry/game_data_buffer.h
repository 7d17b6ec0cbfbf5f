// Collects, from the gameplay events of one match controller's bus, what the round checkpoints need: the
// match (session) with its seats and totals, the round and the trick in progress, and the rounds that
// ended but have not been sent yet; and builds their documents. It reads no match state: everything comes
// from the events and the snapshot text the deal carries. It hands each round end on to its followers
// (the checkpoint exporter) after closing the round, whatever order the bus calls its handlers in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
        std::string Mode = "local";
        int32_t TargetScore = 501;  // not the room's score limit: nothing changes it
        std::vector<PlayerInfo> Players;
        int32_t Team1Total = 0;
        int32_t Team2Total = 0;
        bool IsMatchComplete = false;
        std::optional<int32_t> WinnerTeamId;
    };
    struct TrickState {
        int32_t TrickIndex = 0;
        std::vector<TrickCard> Cards;
        std::optional<int32_t> Winner;
        std::optional<int32_t> Points;
        bool IsComplete = false;
    };
    struct RoundState {
        int32_t RoundId = 0;
        int32_t FirstPlayer = 0;
        std::optional<int32_t> EngagedPlayer;
        std::optional<char16_t> Trump;
        std::optional<int32_t> PartValue;
        std::vector<AssignmentSnapshot> Assignments;
        std::vector<TrickState> Tricks;
        std::vector<SingData> Sings;
        std::optional<std::vector<int32_t>> FinalScores;
        bool IsComplete = false;
        int64_t StartedUtc = 0;
    };
    using RoundEndedFollower = std::function<void(const Events::RoundEndedEvent&)>;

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
    const std::optional<SessionState>& Session() const { return session_; }
    const std::optional<RoundState>& CurrentRound() const { return currentRound_; }
    const std::vector<RoundState>& CompletedRounds() const { return completedRounds_; }

    // The document of a completed round kept here, else of the round in progress with that id; none
    // without a session.
    std::optional<RoundCheckpointDocument> BuildRoundCheckpoint(int32_t roundId) const;
    // The round in progress as a partial document (with the trick in progress); none without a session or
    // a round in progress.
    std::optional<RoundCheckpointDocument> BuildPartialRoundCheckpoint() const;
    // Forgets every completed round with that id.
    void MarkRoundFlushed(int32_t roundId);

    // Called after this buffer has handled each round end; disposing the handle stops the calls.
    std::unique_ptr<kelvo::platform::IDisposable> FollowRoundEnded(RoundEndedFollower follower);

    // Ends the subscriptions and forgets everything. A second call does nothing.
    void Dispose();

    // The snapshot text's "key:value|..." pieces (later keys replace earlier ones).
    static std::map<std::string, std::string> ParseSerializedGameData(std::string_view text);
    // The "PlayerAssignments" rows: seat, bot flag, actor number, user id, nickname (the last two decoded).
    static std::vector<AssignmentSnapshot> ExtractAssignments(std::string_view value);
    static std::string ExtractGameIdFromHeader(std::string_view header);

private:
    template <class TEvent>
    void Subscribe(Events::IGameEventBus& bus, void (GameDataBuffer::*handler)(const TEvent&));

    void OnMatchStarted(const Events::MatchStartedEvent& gameEvent);
    void OnCardsDealt(const Events::CardsDealtEvent& gameEvent);
    void OnEngagementDeclared(const Events::EngagementDeclaredEvent&) {}
    void OnEngagementResolved(const Events::EngagementResolvedEvent& gameEvent);
    void OnTrumpChosen(const Events::TrumpChosenEvent& gameEvent);
    void OnCardPlayed(const Events::CardPlayedEvent& gameEvent);
    void OnTrickWon(const Events::TrickWonEvent& gameEvent);
    void OnSingDeclared(const Events::SingDeclaredEvent& gameEvent);
    void OnScoreSummaryUpdated(const Events::ScoreSummaryUpdatedEvent& gameEvent);
    void OnRoundEnded(const Events::RoundEndedEvent& gameEvent);
    RoundCheckpointDocument BuildDocument(const RoundState& round, bool partial) const;

    struct Followers;
    std::shared_ptr<Followers> followers_;
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions_;
    std::optional<SessionState> session_;
    std::vector<RoundState> completedRounds_;
    std::optional<RoundState> currentRound_;
    std::optional<TrickState> currentTrick_;
    int32_t closedRoundCount_ = 0;
    bool disposed_ = false;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
