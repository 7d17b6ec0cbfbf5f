// The installed scene lookup.
#include "match/game_manager_locator.h"

#include "platform/core/process_state.h"

namespace kelvo_game_logic {

namespace {
// A local static exists from the first call on, so the lookup can be set or read during static
// initialisation too.
GameManagerLocator::Lookup& CurrentLookup() {
    static GameManagerLocator::Lookup lookup;
    return lookup;
}

using kelvo::platform::ProcessState;
// Passing nullptr leaves an empty function, the same state as before any lookup was installed.
const ProcessState::Registrar registrar("GameManagerLocator", ProcessState::Layer::Match,
                                        [] { GameManagerLocator::SetSceneLookup(nullptr); });
}  // namespace

IGameManager* GameManagerLocator::FindFirst() {
    const Lookup& lookup = CurrentLookup();
    // Calling an empty std::function throws, hence the test first.
    return lookup ? lookup() : nullptr;
}

void GameManagerLocator::SetSceneLookup(Lookup lookup) { CurrentLookup() = std::move(lookup); }

}  // namespace kelvo_game_logic
