// What the match controller's banner notices reach: a forwarder that asks MessageQueueService.Instance at
// every call, so the first notice makes the service, a notice while the app quits is skipped, and each
// scene's context reaches its own queue.
#pragma once

#include <vector>

#include "match/i_message_banner.h"

namespace kelvo_ui {

class MessageQueueBanner final : public kelvo_game_logic::IMessageBanner {
public:
    void Enqueue(MessageKey key, float durationSeconds, const std::vector<Token>& tokens) override;
    void Clear(MessageKey key) override;
    void ClearAll() override;

    // Puts the one forwarder of the process into the match library's locator.
    static void Install();
};

}  // namespace kelvo_ui
