// Fills the named placeholders of a message's template ("{PlayerName}": letters, digits and underscores in
// braces). The list forms replace pair by pair, so a placeholder inside a value is filled by a later pair;
// the dictionary form is one left-to-right pass that never looks at the values again and leaves unknown
// names as they are. In the "da-arab" locale results are shaped for Arabic letters.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "presentation/messages/message_key.h"

namespace kelvo_ui {

class GameMessage;

// A (name, value) pair of the list forms; an absent value counts as empty text.
using MessageToken = std::pair<std::string, std::optional<std::string>>;
using TokenDictionary = std::map<std::string, std::string>;

class MessageFormatter {
public:
    static std::string Format(MessageKey key, std::initializer_list<MessageToken> tokens);
    static std::string Format(MessageKey key, const std::vector<MessageToken>& tokens);
    static std::string Format(MessageKey key, std::string_view tokenKey, const std::optional<std::string>& tokenValue);
    static std::string Format(MessageKey key, std::string_view tokenKey, const char* tokenValue);
    static std::string Format(MessageKey key, std::string_view tokenKey, int tokenValue);

    static std::string Format(MessageKey key, const TokenDictionary& tokens);
    static std::string Format(const GameMessage& message);
    // An absent or empty dictionary gives the template back as it is, unshaped.
    static std::string FormatTemplate(std::string_view templateText, const std::optional<TokenDictionary>& tokens);

    static std::string GetTemplate(MessageKey key);
    static std::string ApplyArabicShaping(std::string_view text);

private:
    static std::string FormatList(MessageKey key, const MessageToken* begin, const MessageToken* end);
};

}  // namespace kelvo_ui
