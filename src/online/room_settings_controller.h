// The room settings panel of the lobby. It carries the one thing the games need of it: the table of bot
// strength presets, from which the local game and the online rooms take the bots' search budget.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace kelvo_ui {

class RoomSettingsController {
public:
    // (determinizations, iterations per determinization) by level: Fast, Medium, Smart.
    static constexpr std::array<std::pair<int32_t, int32_t>, 3> BotPerformancePresets{
        {{35, 350}, {50, 500}, {75, 750}}};

    // The preset of the level; any level outside the table gets the first one.
    static std::pair<int32_t, int32_t> GetBotPerformanceForLevel(int32_t level);
};

}  // namespace kelvo_ui
