// Chaining setters of a game message.
#include "presentation/messages/game_message.h"

namespace kelvo_ui {

// Collects placeholder values by name for MessageFormatter, returning the message itself so calls
// can be chained.
GameMessage& GameMessage::WithToken(std::string_view name, std::string_view text) {
    tokens_[std::string(name)] = std::string(text);
    return *this;
}

GameMessage& GameMessage::WithToken(std::string_view name, int value) {
    // The temporary string lives until the call returns, by which time its text has been copied.
    return WithToken(name, std::string_view(std::to_string(value)));
}

std::string GameMessage::ToString() const { return MessageFormatter::Format(*this); }

}  // namespace kelvo_ui
