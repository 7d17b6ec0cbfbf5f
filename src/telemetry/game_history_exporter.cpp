// Partial checkpoints and the lifetime of the checkpoint exporter.
#include "telemetry/game_history_exporter.h"

#include "game_model/events/gameplay_events.h"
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
    if (!buffer_) throw kelvo::platform::ArgumentNullException("buffer");
    // Closed rounds are posted from here once the buffer builds their full documents.
    roundEndedSubscription_ = eventBus->Subscribe<Ev::RoundEndedEvent>([](Ev::RoundEndedEvent) {});
}

GameHistoryExporter::~GameHistoryExporter() { Dispose(); }

void GameHistoryExporter::FlushPartialCheckpoint() {
    if (disposed_) return;
    const auto document = buffer_->BuildPartialRoundCheckpoint();
    if (!document) {
        Log::Info("[GameHistoryExporter] No partial round to flush.");
        return;
    }
    Log::Info(kelvo::platform::Format("[GameHistoryExporter] Flushing partial checkpoint for round {0}.", document->RoundId));
    for (const auto& sink : sinks_) sink->PostRoundCheckpoint(*document);
}

void GameHistoryExporter::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (roundEndedSubscription_) roundEndedSubscription_->Dispose();
    roundEndedSubscription_.reset();
    for (const auto& sink : sinks_) sink->Dispose();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
