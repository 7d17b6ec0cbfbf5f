// The checkpoint of one round of one match as the backend receives it: which match and round it is,
// whether the round had ended, and when the document was built.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo_game_logic::Infrastructure::Logging {

struct RoundCheckpointDocument {
    static constexpr int32_t CurrentSchemaVersion = 6;

    std::string GameId;
    std::string SessionId;
    int32_t SchemaVersion = CurrentSchemaVersion;
    int32_t RoundId = 0;
    bool IsPartial = false;
    // Milliseconds since 1970-01-01 UTC.
    int64_t CreatedUtc = 0;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
