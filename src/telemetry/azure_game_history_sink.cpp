// Who may send round checkpoints, and the process's runtime session id.
#include "telemetry/azure_game_history_sink.h"

#include <mutex>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/guid.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "telemetry/azure_api_client.h"

namespace kelvo_game_logic::Infrastructure::Logging {

namespace {

// Passes finished checkpoint documents to the backend client, provided this peer may publish and
// its host object still exists. Each post carries one runtime session id, shared by every sink in
// the process and guarded by a mutex. The id is made on first need, normally by the first sink's
// constructor, and stays the same until Reset clears it.
struct RuntimeId {
    std::mutex mutex;
    std::string id;
};

RuntimeId& TheRuntimeId() {
    static RuntimeId runtime;
    return runtime;
}

std::string EnsureRuntimeId() {
    RuntimeId& r = TheRuntimeId();
    std::lock_guard lock(r.mutex);
    // An empty id means none has been made yet; testing and filling it under one lock keeps two
    // first callers from getting different ids.
    if (r.id.empty()) r.id = kelvo::platform::Guid::NewGuid().ToString("N");
    return r.id;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("AzureGameHistorySink", ProcessState::Layer::Telemetry,
                                        [] { AzureGameHistorySink::Reset(); });

}  // namespace

AzureGameHistorySink::AzureGameHistorySink(kelvo::platform::host::IHostObject* runner, ShouldPublish shouldPublish)
    : runner_(runner), shouldPublish_(std::move(shouldPublish)) {
    if (!runner) throw kelvo::platform::ArgumentNullException("runner");
    EnsureRuntimeId();
}

std::string AzureGameHistorySink::RuntimeSessionId() { return EnsureRuntimeId(); }

void AzureGameHistorySink::Reset() {
    RuntimeId& r = TheRuntimeId();
    std::lock_guard lock(r.mutex);
    // Makes no new id here: the next EnsureRuntimeId call does, so a sink that outlives the reset
    // posts under a different id.
    r.id.clear();
}

void AzureGameHistorySink::PostRoundCheckpoint(const RoundCheckpointDocument& document) {
    if (disposed_) return;
    // Without a predicate every post goes ahead; with one, it is asked again for each checkpoint,
    // so a changed answer counts from the next post.
    if (shouldPublish_ && !shouldPublish_()) {
        kelvo::platform::Log::Info(kelvo::platform::Format(
            "[AzureGameHistorySink] Skipping checkpoint post (not master): RoundId={0}", document.RoundId));
        return;
    }
    kelvo::platform::host::IHostObject* runner = runner_.Get();
    // The constructor refused null, so null here means the host went away later.
    if (!runner) {
        kelvo::platform::Log::Warning(kelvo::platform::Format(
            "[AzureGameHistorySink] Skipping checkpoint post (the table is gone): RoundId={0}", document.RoundId));
        return;
    }
    kelvo::platform::Log::Info(kelvo::platform::Format(
        "[AzureGameHistorySink] Posting round checkpoint (GameId={0}, RoundId={1}, IsPartial={2}) to Azure.",
        document.GameId, document.RoundId, document.IsPartial));
    runner->StartRoutine(AzureApiClient::PostRoundCheckpoint(document, RuntimeSessionId()));
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
