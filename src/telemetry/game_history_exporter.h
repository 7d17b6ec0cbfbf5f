// Hands the round checkpoints that the round buffer builds to the history sinks: each closed round once
// the buffer has closed it (the buffer hands the round end on, so the bus's handler order does not
// matter), and on request the round in progress as a partial checkpoint.
#pragma once

#include <memory>
#include <vector>

#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "platform/core/disposable.h"
#include "telemetry/game_data_buffer.h"
#include "telemetry/i_game_history_sink.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class GameHistoryExporter {
public:
    // Raises ArgumentNullException naming "eventBus" or "buffer" when one is absent. Keeps its own copy of the
    // sink list; the buffer stays its owner's.
    GameHistoryExporter(std::shared_ptr<Events::IGameEventBus> eventBus, std::shared_ptr<GameDataBuffer> buffer,
                        std::vector<std::shared_ptr<IGameHistorySink>> sinks);
    ~GameHistoryExporter();
    GameHistoryExporter(const GameHistoryExporter&) = delete;
    GameHistoryExporter& operator=(const GameHistoryExporter&) = delete;

    bool HasUnflushedData() const { return buffer_->HasUnflushedData(); }
    // Posts the round that the event closed to every sink, then marks it sent in the buffer.
    void OnRoundEnded(const Events::RoundEndedEvent& gameEvent);
    // Nothing once disposed. Posts the round in progress to every sink as a partial checkpoint, or logs that
    // there is none; the round stays in the buffer.
    void FlushPartialCheckpoint();
    // Once: ends the subscription, then disposes every sink in order.
    void Dispose();

    const std::vector<std::shared_ptr<IGameHistorySink>>& Sinks() const { return sinks_; }

private:
    std::shared_ptr<GameDataBuffer> buffer_;
    std::vector<std::shared_ptr<IGameHistorySink>> sinks_;
    std::unique_ptr<kelvo::platform::IDisposable> roundEndedSubscription_;
    bool disposed_ = false;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
