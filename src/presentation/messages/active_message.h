// One element of the message queue: a key, its placeholder values (or none) and how long it shows.
#pragma once

#include <optional>
#include <string>

#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_key.h"

namespace kelvo_ui {

class ActiveMessage {
public:
    ActiveMessage(MessageKey key, std::optional<TokenDictionary> tokens, float duration)
        : key_(key), tokens_(std::move(tokens)), duration_(duration) {}

    MessageKey Key() const { return key_; }
    const std::optional<TokenDictionary>& Tokens() const { return tokens_; }
    float Duration() const { return duration_; }

    // The dictionary form: a placeholder without a value stays visible.
    std::string GetFormattedText() const { return MessageFormatter::FormatTemplate(MessageFormatter::GetTemplate(key_), tokens_); }

private:
    MessageKey key_;
    std::optional<TokenDictionary> tokens_;
    float duration_;
};

}  // namespace kelvo_ui
