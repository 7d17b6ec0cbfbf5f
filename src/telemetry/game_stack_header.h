// The header of a recorded game: which game it is, its mode, the seed text it was played under, when the
// record began and who sat at the table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/guid.h"
#include "platform/core/time.h"
#include "telemetry/game_participant.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class GameStackHeader {
public:
    // Raises ArgumentException "GameId must be provided." (gameId) for the empty GUID, "Mode must be
    // provided." (mode) for a blank mode and "RNG seed must be provided." (rngSeed) for a blank seed, tested
    // in that order. An absent creation time becomes the current universal time of the platform clock.
    GameStackHeader(kelvo::platform::Guid gameId, const std::optional<std::string>& mode,
                    const std::optional<std::string>& rngSeed, std::vector<GameParticipant> participants = {},
                    std::optional<kelvo::platform::DateTime> createdAtUtc = std::nullopt);

    const kelvo::platform::Guid& GameId() const { return gameId_; }
    const std::string& Mode() const { return mode_; }
    const std::string& RngSeed() const { return rngSeed_; }
    const kelvo::platform::DateTime& CreatedAtUtc() const { return createdAtUtc_; }
    // The header's own copy, which nobody changes.
    const std::vector<GameParticipant>& Participants() const { return participants_; }

private:
    kelvo::platform::Guid gameId_;
    std::string mode_;
    std::string rngSeed_;
    kelvo::platform::DateTime createdAtUtc_;
    std::vector<GameParticipant> participants_;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
