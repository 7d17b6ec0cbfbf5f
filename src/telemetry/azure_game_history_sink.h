// The history sink that sends round checkpoints to the app's own backend, from the client that runs the
// match only (the local game or the master client), as a timed routine on a host object (the table's). It
// keeps nothing: a checkpoint that fails its attempts is not sent again. The sink may outlive its runner
// (a controller disposed after its table): it holds the runner weakly and sends nothing once it is gone.
#pragma once

#include <functional>
#include <string>

#include "platform/host/host_object.h"
#include "telemetry/i_game_history_sink.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class AzureGameHistorySink final : public IGameHistorySink {
public:
    using ShouldPublish = std::function<bool()>;

    // Raises ArgumentNullException naming "runner" when it is absent. Without a publish test every
    // checkpoint is sent. Makes the process's runtime session id when there is none yet.
    AzureGameHistorySink(kelvo::platform::host::IHostObject* runner, ShouldPublish shouldPublish);

    void UpsertSession(const GameSessionRecord&) override {}
    void UpsertRound(const GameRoundRecord&) override {}
    void UpsertMove(const GameMoveExportRecord&) override {}
    void PostRoundCheckpoint(const RoundCheckpointDocument& document) override;
    // A post already started runs on.
    void Dispose() override { disposed_ = true; }

    // The runner, or none once it has gone away.
    kelvo::platform::host::IHostObject* Runner() const { return runner_.Get(); }
    bool IsDisposed() const { return disposed_; }

    // 32 lower-case hex digits, the same for every sink of the process.
    static std::string RuntimeSessionId();
    // Forgets the id. For test fixtures.
    static void Reset();

private:
    kelvo::platform::host::HostObjectRef runner_;
    ShouldPublish shouldPublish_;
    bool disposed_ = false;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
