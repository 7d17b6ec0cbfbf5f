// The app's status banner as the match controller uses it: seat and kick messages queued by their message
// key, and clearing them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "presentation/messages/message_key.h"

namespace kelvo_game_logic {

class IMessageBanner {
public:
    // A (name, value) pair that fills the placeholder "{name}" of the key's text.
    using Token = std::pair<std::string, std::string>;

    virtual ~IMessageBanner() = default;
    // Queues the key's text in the current locale with its placeholders filled; a shown message stays for
    // durationSeconds (0: replaced or hidden at the next frame).
    virtual void Enqueue(kelvo_ui::MessageKey key, float durationSeconds, const std::vector<Token>& tokens) = 0;
    // Removes the queued messages of that key; the message on screen stays.
    virtual void Clear(kelvo_ui::MessageKey key) = 0;
    // Empties the queue, drops the message on screen and hides the banner.
    virtual void ClearAll() = 0;
};

}  // namespace kelvo_game_logic
