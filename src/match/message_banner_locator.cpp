// The installed banner service.
#include "match/message_banner_locator.h"

namespace kelvo_game_logic {

namespace {
IMessageBanner* currentBanner = nullptr;  // main thread only
}

IMessageBanner* MessageBannerLocator::Instance() { return currentBanner; }

void MessageBannerLocator::SetInstance(IMessageBanner* banner) { currentBanner = banner; }

}  // namespace kelvo_game_logic
