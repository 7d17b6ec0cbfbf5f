// The installed banner service.
#include "match/message_banner_locator.h"

#include "platform/core/process_state.h"

namespace kelvo_game_logic {

namespace {
// Keeps one plain pointer to the banner service for the whole process. Nothing here deletes the
// banner, so its owner must replace the pointer before the banner goes; callers check for null.
IMessageBanner* currentBanner = nullptr;  // main thread only
using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("MessageBannerLocator", ProcessState::Layer::Match,
                                        [] { MessageBannerLocator::SetInstance(nullptr); });
}  // namespace

IMessageBanner* MessageBannerLocator::Instance() { return currentBanner; }

void MessageBannerLocator::SetInstance(IMessageBanner* banner) { currentBanner = banner; }

}  // namespace kelvo_game_logic
