// The user's language: read from the player settings at start, cycled by the language button, saved on
// every change, and loaded into the message catalogue. Its CurrentLocale is the language the user chose;
// the catalogue's own MessageProvider::CurrentLocale says which texts actually loaded ("en" after a failure).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo_ui {

class LocalizationManager {
public:
    // The accepted locales, in the order the language button visits them.
    static const std::vector<std::string>& LocaleOrder();
    static const std::map<std::string, std::string>& DisplayNames();

    // Once per process; later calls do nothing.
    static void Initialize();
    static void SetLanguage(std::string_view localeCode);
    static void CycleLanguage();

    // The display name, the code itself when it has none; the "da-arab" name comes shaped.
    static std::string GetDisplayName();
    static std::string GetDisplayName(std::string_view localeCode);
    static const std::vector<std::string>& GetAvailableLocales() { return LocaleOrder(); }

    static bool IsRTL();
    static const std::string& CurrentLocale();
    static bool IsInitialized();

    // "fr" and not initialized, as at the start of the process. For test fixtures.
    static void Reset();
};

}  // namespace kelvo_ui
