// The history sink that sends round checkpoints to the own backend, from the client that runs the match
// only, as a timed routine on a host object.
#pragma once

#include <functional>

#include "platform/host/host_object.h"
#include "telemetry/i_game_history_sink.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class AzureGameHistorySink final : public IGameHistorySink {
public:
    using ShouldPublish = std::function<bool()>;

    // Raises ArgumentNullException naming "runner" when it is absent. Without a publish test every
    // checkpoint is sent.
    AzureGameHistorySink(kelvo::platform::host::IHostObject* runner, ShouldPublish shouldPublish);

    void PostRoundCheckpoint(const RoundCheckpointDocument& document) override;
    // A post already started runs on.
    void Dispose() override { disposed_ = true; }

    kelvo::platform::host::IHostObject& Runner() const { return *runner_; }
    bool IsDisposed() const { return disposed_; }

private:
    kelvo::platform::host::IHostObject* runner_;
    ShouldPublish shouldPublish_;
    bool disposed_ = false;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
