// The one banner-message service, or none (before the app made it, and while the app quits: callers then
// skip their message).
#pragma once

#include "match/i_message_banner.h"

namespace kelvo_game_logic {

class MessageBannerLocator {
public:
    static IMessageBanner* Instance();
    static void SetInstance(IMessageBanner* banner);
};

}  // namespace kelvo_game_logic
