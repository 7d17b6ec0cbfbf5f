// The export record of one recorded game session, as the history sinks store it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo_game_logic::Infrastructure::Logging {

struct GameSessionRecord {
    // The game's GUID as 32 lower-case hex digits.
    std::string SessionId;
    // Unix milliseconds, as every time here.
    int64_t CreatedUtc = 0;
    std::optional<int64_t> CompletedUtc;
    int32_t SchemaVersion = 0;
    // The app's version string; empty without one.
    std::string ExporterBuild;
    std::string TableConfigJson;
    std::string PlayersJson;
    std::optional<std::string> DebugNotes;
    int64_t LastEventStateSeq = 0;
    int64_t LastUpdatedUtc = 0;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
