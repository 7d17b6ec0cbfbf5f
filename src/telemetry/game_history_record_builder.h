// Turns the game history into the flat export records of the history sinks, one per session, round and
// move, with their JSON texts written by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event.h"
#include "telemetry/game_history_recorder.h"
#include "telemetry/game_move_export_record.h"
#include "telemetry/game_round_record.h"
#include "telemetry/game_session_record.h"
#include "telemetry/game_stack_header.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class GameHistoryRecordBuilder {
public:
    static constexpr int32_t SchemaVersion = 5;

    GameHistoryRecordBuilder() = delete;

    // The three builders raise ArgumentNullException naming "recorder", then "header", for an absent one.
    static GameSessionRecord BuildSessionRecord(const GameHistoryRecorder* recorder, int64_t stateSequence,
                                                const GameStackHeader* header);
    static GameRoundRecord BuildRoundRecord(const GameHistoryRecorder* recorder, const Events::CardsDealtEvent& evt,
                                            const GameStackHeader* header);
    // None for a recorder without stack and for a kind of event that is not exported (both logged).
    static std::optional<GameMoveExportRecord> BuildMoveRecord(const GameHistoryRecorder* recorder,
                                                               const Events::IGameEvent* gameEvent,
                                                               const GameStackHeader* header);

    static std::string BuildTableConfigJson(const GameStackHeader& header);
    static std::string BuildPlayersJson(const GameStackHeader& header);
    // The stack's reset count, at least 1; 1 without a stack.
    static int32_t CalculateRoundId(const GameHistoryRecorder& recorder);
    // From the deal's whole snapshot text; none when it is blank or building failed (logged).
    static std::optional<std::string> BuildRoundStartJsonFromEvent(const Events::CardsDealtEvent& evt);
    static std::optional<std::string> BuildPlayersJsonFromEvent(const Events::CardsDealtEvent& evt);
    static GameMoveExportRecord CreateMoveRecord(std::string sessionId, int32_t roundId, int32_t eventId,
                                                 std::string moveType, std::optional<std::string> metadataJson,
                                                 int64_t createdUtc);

    static std::string BuildEngagementDeclaredMetadata(const Events::EngagementDeclaredEvent& gameEvent);
    static std::string BuildActivePlayerChangedMetadata(const Events::ActivePlayerChangedEvent& gameEvent);
    static std::string BuildCardPlayedMetadata(const Events::CardPlayedEvent& gameEvent);
    static std::string BuildRoundScoreUpdatedMetadata(const Events::RoundScoreUpdatedEvent& gameEvent);
    static std::string BuildScoreSummaryUpdatedMetadata(const Events::ScoreSummaryUpdatedEvent& gameEvent);
    static std::string BuildSingDeclaredMetadata(const Events::SingDeclaredEvent& gameEvent);
    static std::string BuildEngagementResolvedMetadata(const Events::EngagementResolvedEvent& gameEvent);
    static std::string BuildTrumpChosenMetadata(const Events::TrumpChosenEvent& gameEvent);

    // The app's version string for the session records; the app sets it once at start. Tests set it back
    // to none.
    static void SetApplicationVersion(std::optional<std::string> version);
    static std::string ApplicationVersion();
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
