// One prediction of the local player's move, shown before the master client confirms it: its id (copied
// into the predicted commands), the kind of move, the seat, the move's own data, when it was made and at
// which state sequence.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/time.h"

namespace kelvo_ui::GameTable {

enum class PredictionActionType : int32_t { CardPlay = 0, Engagement = 1, TrumpSelection = 2, Sing = 3 };
enum class PredictionStatus : int32_t { Pending = 0, Confirmed = 1, Rejected = 2 };

struct PredictionEntry {
    std::string PredictionId;
    PredictionActionType ActionType = PredictionActionType::CardPlay;
    int32_t PlayerId = 0;
    std::string ActionData;
    kelvo::platform::DateTime Timestamp;
    PredictionStatus Status = PredictionStatus::Pending;
    int64_t StateSequenceAtPrediction = 0;
};

}  // namespace kelvo_ui::GameTable
