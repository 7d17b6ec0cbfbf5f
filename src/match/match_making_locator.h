// The scene's single lobby object, or none (outside the online flow): the lobby installs itself.
#pragma once

#include "match/i_match_making.h"

namespace kelvo_game_logic {

class MatchMakingLocator {
public:
    static IMatchMaking* Instance();
    static void SetInstance(IMatchMaking* matchMaking);  // nullptr: none
};

}  // namespace kelvo_game_logic
