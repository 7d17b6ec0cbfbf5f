// The installed lobby object.
#include "match/match_making_locator.h"

#include "platform/core/process_state.h"

namespace kelvo_game_logic {

namespace {
// Keeps one plain pointer to the lobby for the whole process. It owns nothing: whoever installs a
// lobby must install nullptr before destroying it, and a reader must expect null.
IMatchMaking* currentMatchMaking = nullptr;  // main thread only
using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("MatchMakingLocator", ProcessState::Layer::Match,
                                        [] { MatchMakingLocator::SetInstance(nullptr); });
}  // namespace

IMatchMaking* MatchMakingLocator::Instance() { return currentMatchMaking; }

void MatchMakingLocator::SetInstance(IMatchMaking* matchMaking) { currentMatchMaking = matchMaking; }

}  // namespace kelvo_game_logic
