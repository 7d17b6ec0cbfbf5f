// The user's five game preferences (sounds, language, score limit, bot level, turn timer) gathered in one
// process-wide object with their defaults, read from and written to the current preference store.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo_ui {

class PlayerSettings {
public:
    static constexpr const char* SoundsEnabledKey = "PlayerSettings_SoundsEnabled";
    static constexpr const char* LanguageKey = "PlayerSettings_Language";
    static constexpr const char* ScoreLimitKey = "PlayerSettings_ScoreLimit";
    static constexpr const char* BotPerformanceLevelKey = "PlayerSettings_BotPerformanceLevel";
    static constexpr const char* TurnTimerSecondsKey = "PlayerSettings_TurnTimerSeconds";

    static constexpr bool DefaultSoundsEnabled = true;
    static constexpr const char* DefaultLanguage = "fr";
    static constexpr int32_t DefaultScoreLimit = 600;
    static constexpr int32_t DefaultBotPerformanceLevel = 0;
    static constexpr int32_t DefaultTurnTimerSeconds = 60;

    // The shared instance: made with the defaults and loaded from the current store on first use, so a
    // store is injected before that. Lives until ResetDefault.
    static PlayerSettings& Default();
    // Drops the shared instance; the next Default() loads again. For test fixtures.
    static void ResetDefault();

    // Plain values: changing one does not save it.
    bool SoundsEnabled = DefaultSoundsEnabled;
    std::string Language = DefaultLanguage;
    int32_t ScoreLimit = DefaultScoreLimit;
    int32_t BotPerformanceLevel = DefaultBotPerformanceLevel;
    int32_t TurnTimerSeconds = DefaultTurnTimerSeconds;

    // Reads the five keys, each with its default when absent. Values are taken as stored, unchecked.
    void Load();
    // Writes the five keys and flushes the store; false when the store could not be written.
    bool Save();
    // The five defaults, saved.
    bool ResetToDefaults();
};

}  // namespace kelvo_ui
