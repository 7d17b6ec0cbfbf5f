// A message key with a severity and its placeholder values, built by chaining: GameMessage::Warning(key)
// .WithToken("PlayerName", name).
#pragma once

#include <string>
#include <string_view>

#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_key.h"
#include "presentation/messages/message_severity.h"

namespace kelvo_ui {

class GameMessage {
public:
    GameMessage(MessageKey key, MessageSeverity severity) : key_(key), severity_(severity) {}

    static GameMessage Info(MessageKey key) { return GameMessage(key, MessageSeverity::Info); }
    static GameMessage Warning(MessageKey key) { return GameMessage(key, MessageSeverity::Warning); }
    static GameMessage Error(MessageKey key) { return GameMessage(key, MessageSeverity::Error); }

    // A second value for the same name replaces the first.
    GameMessage& WithToken(std::string_view name, std::string_view text);
    GameMessage& WithToken(std::string_view name, const char* text) { return WithToken(name, std::string_view(text ? text : "")); }
    GameMessage& WithToken(std::string_view name, int value);

    MessageKey Key() const { return key_; }
    MessageSeverity Severity() const { return severity_; }
    const TokenDictionary& Tokens() const { return tokens_; }

    std::string ToString() const;

private:
    MessageKey key_;
    MessageSeverity severity_;
    TokenDictionary tokens_;
};

}  // namespace kelvo_ui
