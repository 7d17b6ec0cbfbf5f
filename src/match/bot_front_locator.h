// The process's bot front. Until one is installed a stand-in keeps the local seat and fails every
// decision at once, so a controller never waits on bots that do not exist.
#pragma once

#include "match/i_bot_front.h"

namespace kelvo_game_logic {

class BotFrontLocator {
public:
    static IBotFront& Current();
    static void SetCurrent(IBotFront* botFront);  // nullptr: back to the stand-in
};

}  // namespace kelvo_game_logic
