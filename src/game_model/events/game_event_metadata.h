// The bookkeeping a bus payload carries beside its data: where it stands in the state sequence, the move
// that caused it (if any), the scope it was published under (if any) and its event number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo_game_logic::Infrastructure::Events {

class GameEventMetadata {
public:
    GameEventMetadata(int64_t stateSequence, std::optional<int64_t> moveId, std::optional<std::string> scope,
                      int64_t eventId)
        : stateSequence_(stateSequence), moveId_(moveId), scope_(std::move(scope)), eventId_(eventId) {}

    int64_t StateSequence() const { return stateSequence_; }
    const std::optional<int64_t>& MoveId() const { return moveId_; }
    const std::optional<std::string>& Scope() const { return scope_; }
    int64_t EventId() const { return eventId_; }

private:
    int64_t stateSequence_;
    std::optional<int64_t> moveId_;
    std::optional<std::string> scope_;
    int64_t eventId_;
};

}  // namespace kelvo_game_logic::Infrastructure::Events
