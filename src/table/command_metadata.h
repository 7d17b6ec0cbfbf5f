// Where a table command came from: the gameplay event (id, state sequence, move id), when it was made, the
// scope of its producer and, for a predicted command, the prediction behind it. Copied into every command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/time.h"

namespace kelvo_ui::GameTable::Commands {

struct CommandMetadata {
    int64_t EventId = 0;
    int64_t StateSequence = 0;
    std::optional<int64_t> MoveId;
    kelvo::platform::DateTime CreatedAtUtc;
    std::optional<std::string> Scope;
    std::optional<std::string> PredictionId;

    bool IsOptimistic() const { return PredictionId.has_value() && !PredictionId->empty(); }
};

}  // namespace kelvo_ui::GameTable::Commands
