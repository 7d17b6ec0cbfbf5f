// Choosing, cycling and saving the user's language.
#include "presentation/localization/localization_manager.h"

#include <algorithm>

#include "presentation/localization/arabic_text_shaper.h"
#include "presentation/messages/message_provider.h"
#include "presentation/settings/player_settings.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"

namespace kelvo_ui {

using kelvo::platform::Log;

namespace {

// Holds the chosen language for the whole process and keeps the player settings and the message
// catalogue in step with it. Initialize takes the stored code over, SetLanguage checks, saves and
// publishes a new one, and CycleLanguage only picks the next code and leaves the rest to
// SetLanguage. LocaleOrder is both the button's order and the list of accepted codes.
struct LocalizationContext {
    std::string currentLocale = "fr";
    bool initialized = false;
};

LocalizationContext& Context() {
    static LocalizationContext context;
    return context;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("LocalizationManager", ProcessState::Layer::App,
                                        [] { LocalizationManager::Reset(); });

// The match is exact, including case. Having a display name is not enough: "da-arab" has one but
// is not in LocaleOrder, so it is refused.
bool IsAccepted(std::string_view code) {
    const auto& order = LocalizationManager::LocaleOrder();
    return std::find(order.begin(), order.end(), code) != order.end();
}

}  // namespace

const std::vector<std::string>& LocalizationManager::LocaleOrder() {
    static const std::vector<std::string> order{"fr", "en", "da-latn"};
    return order;
}

const std::map<std::string, std::string>& LocalizationManager::DisplayNames() {
    static const std::map<std::string, std::string> names{
        {"en", "En"}, {"fr", "Fr"}, {"da-latn", "Da"}, {"da-arab", "\u062F\u0627\u0631\u062C\u0629"}};
    return names;
}

void LocalizationManager::Initialize() {
    auto& context = Context();
    if (context.initialized) return;
    const std::string& stored = PlayerSettings::Default().Language;
    // An unknown stored code is not rewritten: the user's file keeps it until a language is chosen.
    context.currentLocale = IsAccepted(stored) ? stored : std::string("fr");
    MessageProvider::SetLocale(context.currentLocale);
    context.initialized = true;
    Log::Info("[Localization] Initialized with locale: " + context.currentLocale);
}

void LocalizationManager::SetLanguage(std::string_view localeCode) {
    auto& context = Context();
    if (!IsAccepted(localeCode)) {
        Log::Warning("[Localization] Unknown locale: " + std::string(localeCode));
        return;
    }
    // Choosing the current language again neither writes the settings nor reloads the catalogue.
    if (localeCode == context.currentLocale) return;
    // Changed before the catalogue is told, so that a LocalizedLabel refreshing on the locale
    // change already reads the new direction from IsRTL.
    context.currentLocale = std::string(localeCode);
    auto& settings = PlayerSettings::Default();
    settings.Language = context.currentLocale;
    settings.Save();
    MessageProvider::SetLocale(context.currentLocale);
    Log::Info("[Localization] Language changed to: " + context.currentLocale);
}

// Goes "fr", "en", "da-latn" and back to "fr"; a current code outside the order also leads to the
// first one.
void LocalizationManager::CycleLanguage() {
    const auto& order = LocaleOrder();
    auto it = std::find(order.begin(), order.end(), Context().currentLocale);
    std::string next = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
    SetLanguage(next);
}

std::string LocalizationManager::GetDisplayName() { return GetDisplayName(Context().currentLocale); }

std::string LocalizationManager::GetDisplayName(std::string_view localeCode) {
    const auto& names = DisplayNames();
    auto it = names.find(std::string(localeCode));
    if (it == names.end()) return std::string(localeCode);
    // The table holds the name in plain letters, so it is shaped here on each call; shaping it in
    // the table as well would process it twice.
    if (localeCode == "da-arab") return ArabicTextShaper::Shape(it->second);
    return it->second;
}

bool LocalizationManager::IsRTL() { return Context().currentLocale == "da-arab"; }

const std::string& LocalizationManager::CurrentLocale() { return Context().currentLocale; }

bool LocalizationManager::IsInitialized() { return Context().initialized; }

// Leaves the player settings and the catalogue as they are; the next Initialize reads the stored
// language again.
void LocalizationManager::Reset() {
    auto& context = Context();
    context.currentLocale = "fr";
    context.initialized = false;
}

}  // namespace kelvo_ui
