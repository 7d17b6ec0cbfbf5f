// Finds the first GameManager of the scene, for the match calls that do not use the controller's own one.
// The table installs the lookup; without one, or with an empty scene, the answer is none.
#pragma once

#include <functional>

#include "match/i_game_manager.h"

namespace kelvo_game_logic {

class GameManagerLocator {
public:
    using Lookup = std::function<IGameManager*()>;

    static IGameManager* FindFirst();
    static void SetSceneLookup(Lookup lookup);  // an empty lookup: no table in the scene
};

}  // namespace kelvo_game_logic
