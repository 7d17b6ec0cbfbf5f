// The online lobby as the match controller reaches it from room events: remembering a kick for the message
// shown after the forced leave, and showing the right view after a one-player snapshot.
#pragma once

#include <string>

#include "game_model/kick_reason.h"

namespace kelvo_game_logic {

class IMatchMaking {
public:
    virtual ~IMatchMaking() = default;
    virtual void SetKickedState(const std::string& masterNickname, const std::string& roomName, KickReason reason) = 0;
    virtual void ShowCanvasForLateJoiner() = 0;
};

}  // namespace kelvo_game_logic
