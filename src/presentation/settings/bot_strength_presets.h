// The one table of bot strength presets (determinizations and iterations per determinization by level),
// kept in the app's leaf library so that the local game and the lobby's room settings read the same
// table without the table depending on the lobby.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace kelvo_ui {

class BotStrengthPresets {
public:
    BotStrengthPresets() = delete;

    // (determinizations, iterations per determinization) by level: Fast, Medium, Smart.
    static constexpr std::array<std::pair<int32_t, int32_t>, 3> Levels{{{35, 350}, {50, 500}, {75, 750}}};

    // The preset of the level; any level outside the table gets the first one.
    static std::pair<int32_t, int32_t> ForLevel(int32_t level);
};

}  // namespace kelvo_ui
