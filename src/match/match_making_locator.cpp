// The installed lobby object.
#include "match/match_making_locator.h"

namespace kelvo_game_logic {

namespace {
IMatchMaking* currentMatchMaking = nullptr;  // main thread only
}

IMatchMaking* MatchMakingLocator::Instance() { return currentMatchMaking; }

void MatchMakingLocator::SetInstance(IMatchMaking* matchMaking) { currentMatchMaking = matchMaking; }

}  // namespace kelvo_game_logic
