// The export record of one round (deal) of a recorded game, as the history sinks store it.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo_game_logic::Infrastructure::Logging {

struct GameRoundRecord {
    std::string SessionId;
    int32_t RoundId = 0;
    // The low 32 bits of the deal event's id.
    int32_t EventId = 0;
    std::string MetadataJson;
    std::string PlayersJson;
    // Unix milliseconds.
    int64_t CreatedUtc = 0;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
