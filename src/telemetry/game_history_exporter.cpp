// Closed and partial checkpoints, and the lifetime of the checkpoint exporter.
#include "telemetry/game_history_exporter.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_game_logic::Infrastructure::Logging {

namespace Ev = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::Log;

GameHistoryExporter::GameHistoryExporter(std::shared_ptr<Ev::IGameEventBus> eventBus,
                                         std::shared_ptr<GameDataBuffer> buffer,
                                         std::vector<std::shared_ptr<IGameHistorySink>> sinks)
    : buffer_(std::move(buffer)), sinks_(std::move(sinks)) {
    if (!eventBus) throw kelvo::platform::ArgumentNullException("eventBus");
    // Tests the member because the parameter has already been moved from.
    if (!buffer_) throw kelvo::platform::ArgumentNullException("buffer");
    // Through the buffer, not the bus: the bus calls the handlers of one event in no fixed order, and this
    // work must find the round already closed.
    roundEndedSubscription_ = buffer_->FollowRoundEnded([this](const Ev::RoundEndedEvent& e) { OnRoundEnded(e); });
}

// The follower captured this exporter, so it must be removed from the buffer before the exporter
// goes.
GameHistoryExporter::~GameHistoryExporter() { Dispose(); }

void GameHistoryExporter::OnRoundEnded(const Ev::RoundEndedEvent&) {
    if (disposed_) return;
    // The event isn't read: the buffer has just raised its count, which is now the closed round's
    // id. Closing the third round gives 3.
    const int32_t roundId = buffer_->CompletedRoundCount();
    if (roundId <= 0) {
        Log::Warning("[GameHistoryExporter] RoundEnded received but no completed rounds in buffer.");
        return;
    }
    const auto document = buffer_->BuildRoundCheckpoint(roundId);
    // Without a session there is no document. A repeated round end also stops here: the count is
    // unchanged, but that round has already been flushed.
    if (!document) {
        Log::Warning(kelvo::platform::Format("[GameHistoryExporter] Failed to build checkpoint for round {0}.", roundId));
        return;
    }
    Log::Info(kelvo::platform::Format("[GameHistoryExporter] Round {0} ended. Posting checkpoint (IsPartial={1}).", roundId,
                                      document->IsPartial));
    for (const auto& sink : sinks_) sink->PostRoundCheckpoint(*document);
    // Comes after the last sink, so a sink that throws leaves the round in the buffer.
    buffer_->MarkRoundFlushed(roundId);
}

void GameHistoryExporter::FlushPartialCheckpoint() {
    if (disposed_) return;
    const auto document = buffer_->BuildPartialRoundCheckpoint();
    if (!document) {
        Log::Info("[GameHistoryExporter] No partial round to flush.");
        return;
    }
    Log::Info(kelvo::platform::Format("[GameHistoryExporter] Flushing partial checkpoint for round {0}.", document->RoundId));
    // The round isn't marked flushed, since its full checkpoint follows under the same id when it
    // ends.
    for (const auto& sink : sinks_) sink->PostRoundCheckpoint(*document);
}

void GameHistoryExporter::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    // The subscription ends first, so no round end reaches a disposed sink.
    if (roundEndedSubscription_) roundEndedSubscription_->Dispose();
    roundEndedSubscription_.reset();
    for (const auto& sink : sinks_) sink->Dispose();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
