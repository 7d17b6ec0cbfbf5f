// The export record of one move of a recorded game, as the history sinks store it.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo_game_logic::Infrastructure::Logging {

struct GameMoveExportRecord {
    std::string SessionId;
    int32_t RoundId = 0;
    // The low 32 bits of the event's id.
    int32_t EventId = 0;
    std::string MoveType;
    // "{}" when no metadata was written.
    std::string MetadataJson;
    // Unix milliseconds.
    int64_t CreatedUtc = 0;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
