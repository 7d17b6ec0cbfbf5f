// The message catalogue: the template of every message key in the current locale, with the built-in English
// texts behind any locale file that lacks a key or fails to load. The state is process-wide; tests call
// Reset in their fixture.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/messages/message_key.h"
#include "presentation/messages/parameterless_event.h"

namespace kelvo_ui {

using TemplateDictionary = std::map<MessageKey, std::string>;

using LocaleChangedEvent = ParameterlessEvent;

class MessageProvider {
public:
    // The template of the key: the current locale's, else the English one, else "[MISSING: <name>]".
    static std::string GetTemplate(MessageKey key);
    // The template shaped for Arabic letters in the "da-arab" locale; for labels without placeholders.
    static std::string GetShapedTemplate(MessageKey key);
    static bool HasTemplate(MessageKey key);

    static const TemplateDictionary& EnglishFallback();
    static const TemplateDictionary& ActiveTemplates();

    static const std::string& CurrentLocale();
    static void CurrentLocale(std::string localeCode);

    // Loads the locale's file "Localization/<code>" into the catalogue ("en", empty and any failure give the
    // built-in English texts) and then always raises OnLocaleChanged.
    static void SetLocale(std::string_view localeCode);

    static LocaleChangedEvent& OnLocaleChanged();

    // Back to English with no handlers, as at the start of the process.
    static void Reset();
};

}  // namespace kelvo_ui
