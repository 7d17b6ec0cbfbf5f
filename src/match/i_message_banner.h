// The app's status banner as the match controller uses it.
#pragma once

namespace kelvo_game_logic {

class IMessageBanner {
public:
    virtual ~IMessageBanner() = default;
    // Empties the queue, drops the message on screen and hides the banner.
    virtual void ClearAll() = 0;
};

}  // namespace kelvo_game_logic
