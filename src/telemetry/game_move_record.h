// One recorded move of the game history: where it sits in the stack, what kind of move it was, the match's
// state sequence and the time it happened, its details and the full snapshot text of the match state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/time.h"
#include "telemetry/game_move_type.h"
#include "telemetry/text_dictionary.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class GameMoveRecord {
public:
    // Keeps its own copy of the metadata; an absent snapshot text becomes the empty text.
    GameMoveRecord(int32_t index, GameMoveType moveType, int64_t stateSequence, kelvo::platform::DateTime occurredAtUtc,
                   TextDictionary metadata, std::optional<std::string> serializedGameData)
        : index_(index),
          moveType_(moveType),
          stateSequence_(stateSequence),
          occurredAtUtc_(occurredAtUtc),
          metadata_(std::move(metadata)),
          serializedGameData_(serializedGameData ? std::move(*serializedGameData) : std::string()) {}

    int32_t Index() const { return index_; }
    GameMoveType MoveType() const { return moveType_; }
    int64_t StateSequence() const { return stateSequence_; }
    const kelvo::platform::DateTime& OccurredAtUtc() const { return occurredAtUtc_; }
    const TextDictionary& Metadata() const { return metadata_; }
    const std::string& SerializedGameData() const { return serializedGameData_; }

private:
    int32_t index_;
    GameMoveType moveType_;
    int64_t stateSequence_;
    kelvo::platform::DateTime occurredAtUtc_;
    TextDictionary metadata_;
    std::string serializedGameData_;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
