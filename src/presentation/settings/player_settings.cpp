// Loading and saving the player's preferences.
#include "presentation/settings/player_settings.h"

#include <memory>

#include "platform/core/process_state.h"
#include "platform/prefs/preferences.h"

namespace kelvo_ui {

namespace {

// Owns the shared settings; empty until the first Default() and again after ResetDefault.
struct PlayerSettingsContext {
    std::unique_ptr<PlayerSettings> instance;
};

PlayerSettingsContext& Context() {
    static PlayerSettingsContext context;
    return context;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("PlayerSettings", ProcessState::Layer::App,
                                        [] { PlayerSettings::ResetDefault(); });

}  // namespace

PlayerSettings& PlayerSettings::Default() {
    auto& context = Context();
    if (!context.instance) {
        context.instance = std::make_unique<PlayerSettings>();
        // The store is read only when the instance is made. Later changes to the store itself stay
        // unseen until Load is called or the instance is reset.
        context.instance->Load();
    }
    return *context.instance;
}

// Destroys the object, so a reference obtained from Default() earlier must not be used afterwards.
void PlayerSettings::ResetDefault() { Context().instance.reset(); }

void PlayerSettings::Load() {
    auto& store = kelvo::platform::Preferences::Current();
    // Only 1 means on: any other stored number turns the sounds off.
    SoundsEnabled = store.GetInt(SoundsEnabledKey, DefaultSoundsEnabled ? 1 : 0) == 1;
    Language = store.GetString(LanguageKey, DefaultLanguage);
    ScoreLimit = store.GetInt(ScoreLimitKey, DefaultScoreLimit);
    BotPerformanceLevel = store.GetInt(BotPerformanceLevelKey, DefaultBotPerformanceLevel);
    TurnTimerSeconds = store.GetInt(TurnTimerSecondsKey, DefaultTurnTimerSeconds);
}

// Uses the same keys as Load and stores the sounds flag as 1 or 0 to suit Load's test for 1. The
// setters run first, and the result is that of the final store.Save().
bool PlayerSettings::Save() {
    auto& store = kelvo::platform::Preferences::Current();
    store.SetInt(SoundsEnabledKey, SoundsEnabled ? 1 : 0);
    store.SetString(LanguageKey, Language);
    store.SetInt(ScoreLimitKey, ScoreLimit);
    store.SetInt(BotPerformanceLevelKey, BotPerformanceLevel);
    store.SetInt(TurnTimerSecondsKey, TurnTimerSeconds);
    return store.Save();
}

// The fields change before the store is written, so they hold the defaults even when this returns
// false.
bool PlayerSettings::ResetToDefaults() {
    SoundsEnabled = DefaultSoundsEnabled;
    Language = DefaultLanguage;
    ScoreLimit = DefaultScoreLimit;
    BotPerformanceLevel = DefaultBotPerformanceLevel;
    TurnTimerSeconds = DefaultTurnTimerSeconds;
    return Save();
}

}  // namespace kelvo_ui
