// Checks of the history header.
#include "telemetry/game_stack_header.h"

#include "platform/core/errors.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic::Infrastructure::Logging {

using kelvo::platform::ArgumentException;
using kelvo::platform::IsNullOrWhiteSpace;

// The checks run in the body, after the id and the participants are already stored, so a throw
// leaves the caller without an object.
GameStackHeader::GameStackHeader(kelvo::platform::Guid gameId, const std::optional<std::string>& mode,
                                 const std::optional<std::string>& rngSeed, std::vector<GameParticipant> participants,
                                 std::optional<kelvo::platform::DateTime> createdAtUtc)
    : gameId_(gameId), participants_(std::move(participants)) {
    if (gameId.IsEmpty()) throw ArgumentException("GameId must be provided.", "gameId");
    if (IsNullOrWhiteSpace(mode)) throw ArgumentException("Mode must be provided.", "mode");
    if (IsNullOrWhiteSpace(rngSeed)) throw ArgumentException("RNG seed must be provided.", "rngSeed");
    // The two optional texts are read without a further test here and below; the blank checks
    // above have to come first, since an absent text counts as blank and has already thrown.
    mode_ = *mode;
    rngSeed_ = *rngSeed;
    createdAtUtc_ = createdAtUtc ? *createdAtUtc : kelvo::platform::Clock::UtcNow();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
