// The room settings panel of the lobby. For now it carries what the rooms need of it: the bot strength
// presets, which live in the app's settings (BotStrengthPresets) so that the local game reads the same table.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "app/settings/bot_strength_presets.h"

namespace kelvo_ui {

class RoomSettingsController {
public:
    // (determinizations, iterations per determinization) by level: Fast, Medium, Smart.
    static constexpr std::array<std::pair<int32_t, int32_t>, 3> BotPerformancePresets = BotStrengthPresets::Levels;

    // The preset of the level; any level outside the table gets the first one.
    static std::pair<int32_t, int32_t> GetBotPerformanceForLevel(int32_t level);
};

}  // namespace kelvo_ui
