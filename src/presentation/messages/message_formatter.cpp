// Placeholder filling for message templates.
#include "presentation/messages/message_formatter.h"

#include "presentation/localization/arabic_text_shaper.h"
#include "presentation/messages/game_message.h"
#include "presentation/messages/message_provider.h"

namespace kelvo_ui {

namespace {

// Every occurrence, left to right; the inserted text is not searched again by this call.
void ReplaceAll(std::string& text, const std::string& placeholder, std::string_view value) {
    // The search resumes after the inserted value, not at its start. Without the step in the loop,
    // replacing "{A}" by a value that itself holds "{A}" would find the same text again and never
    // end.
    size_t position = 0;
    while ((position = text.find(placeholder, position)) != std::string::npos) {
        text.replace(position, placeholder.size(), value);
        position += value.size();
    }
}

// ASCII letters, digits and underscore only, compared by range so that the C locale has no
// influence; a byte of a multi-byte UTF-8 letter ends a name.
bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string MessageFormatter::FormatList(MessageKey key, const MessageToken* begin, const MessageToken* end) {
    std::string text = GetTemplate(key);
    // The order of the pairs counts: with A="{B}" then B="x", the template "{A}" becomes "x"; with
    // B first it ends as "{B}".
    for (auto token = begin; token != end; ++token) {
        ReplaceAll(text, "{" + token->first + "}", token->second ? std::string_view(*token->second) : std::string_view());
    }
    return ApplyArabicShaping(text);
}

std::string MessageFormatter::Format(MessageKey key, std::initializer_list<MessageToken> tokens) {
    return FormatList(key, tokens.begin(), tokens.end());
}

std::string MessageFormatter::Format(MessageKey key, const std::vector<MessageToken>& tokens) {
    return FormatList(key, tokens.data(), tokens.data() + tokens.size());
}

std::string MessageFormatter::Format(MessageKey key, std::string_view tokenKey,
                                     const std::optional<std::string>& tokenValue) {
    // The single pair serves as an array of one, since &token + 1 is a valid end pointer.
    MessageToken token{std::string(tokenKey), tokenValue};
    return FormatList(key, &token, &token + 1);
}

std::string MessageFormatter::Format(MessageKey key, std::string_view tokenKey, const char* tokenValue) {
    // Null becomes an absent value, so the placeholder is removed; building a std::string from a
    // null pointer would be undefined.
    return Format(key, tokenKey, tokenValue ? std::optional<std::string>(tokenValue) : std::nullopt);
}

std::string MessageFormatter::Format(MessageKey key, std::string_view tokenKey, int tokenValue) {
    return Format(key, tokenKey, std::optional<std::string>(std::to_string(tokenValue)));
}

std::string MessageFormatter::Format(MessageKey key, const TokenDictionary& tokens) {
    return FormatTemplate(GetTemplate(key), tokens);
}

std::string MessageFormatter::Format(const GameMessage& message) {
    return FormatTemplate(GetTemplate(message.Key()), message.Tokens());
}

std::string MessageFormatter::FormatTemplate(std::string_view templateText, const std::optional<TokenDictionary>& tokens) {
    if (!tokens || tokens->empty()) return std::string(templateText);

    // One pass: each "{name}" is looked up once and the text put in its place is never looked at again.
    std::string result;
    result.reserve(templateText.size());
    size_t i = 0;
    while (i < templateText.size()) {
        if (templateText[i] == '{') {
            // For "{Name}!" with i at 0, end stops at 5 on the closing brace, the name is the 4
            // characters from 1, and i moves on to 6.
            size_t end = i + 1;
            while (end < templateText.size() && IsNameCharacter(templateText[end])) ++end;
            // "{}", "{a b}" and an unclosed "{Name" all fail here; only their opening brace is
            // copied below, and scanning goes on with the next character, so a placeholder
            // starting inside them is still found.
            if (end > i + 1 && end < templateText.size() && templateText[end] == '}') {
                auto value = tokens->find(std::string(templateText.substr(i + 1, end - i - 1)));
                if (value != tokens->end()) {
                    result += value->second;
                } else {
                    result.append(templateText.substr(i, end - i + 1));
                }
                i = end + 1;
                continue;
            }
        }
        result.push_back(templateText[i]);
        ++i;
    }
    return ApplyArabicShaping(result);
}

std::string MessageFormatter::GetTemplate(MessageKey key) { return MessageProvider::GetTemplate(key); }

std::string MessageFormatter::ApplyArabicShaping(std::string_view text) {
    // Callers pass the filled text, so the inserted values are shaped together with the words
    // around them.
    if (MessageProvider::CurrentLocale() == "da-arab") return ArabicTextShaper::Shape(text);
    return std::string(text);
}

}  // namespace kelvo_ui
