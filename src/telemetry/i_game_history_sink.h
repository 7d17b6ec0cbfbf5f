// Where the history of a match goes: the session, round and move records and the round checkpoints.
#pragma once

#include "platform/core/disposable.h"
#include "telemetry/game_move_export_record.h"
#include "telemetry/game_round_record.h"
#include "telemetry/game_session_record.h"
#include "telemetry/round_checkpoint_document.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class IGameHistorySink : public kelvo::platform::IDisposable {
public:
    virtual void UpsertSession(const GameSessionRecord& record) = 0;
    virtual void UpsertRound(const GameRoundRecord& record) = 0;
    virtual void UpsertMove(const GameMoveExportRecord& record) = 0;
    virtual void PostRoundCheckpoint(const RoundCheckpointDocument& document) = 0;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
