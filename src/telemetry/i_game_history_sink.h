// Where the round checkpoints of a match go.
#pragma once

#include "platform/core/disposable.h"
#include "telemetry/round_checkpoint_document.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class IGameHistorySink : public kelvo::platform::IDisposable {
public:
    virtual void PostRoundCheckpoint(const RoundCheckpointDocument& document) = 0;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
