// Who may send round checkpoints.
#include "telemetry/azure_game_history_sink.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_game_logic::Infrastructure::Logging {

AzureGameHistorySink::AzureGameHistorySink(kelvo::platform::host::IHostObject* runner, ShouldPublish shouldPublish)
    : runner_(runner), shouldPublish_(std::move(shouldPublish)) {
    if (!runner_) throw kelvo::platform::ArgumentNullException("runner");
}

void AzureGameHistorySink::PostRoundCheckpoint(const RoundCheckpointDocument& document) {
    if (disposed_) return;
    if (shouldPublish_ && !shouldPublish_()) {
        kelvo::platform::Log::Info(kelvo::platform::Format(
            "[AzureGameHistorySink] Skipping checkpoint post (not master): RoundId={0}", document.RoundId));
        return;
    }
    // The upload routine on the runner comes with the backend client.
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
