// The preset lookup.
#include "presentation/settings/bot_strength_presets.h"

#include <cstddef>

namespace kelvo_ui {

// Level 1 gives 50 determinizations of 500 iterations; levels -1 and 3 both get 35 and 350.
std::pair<int32_t, int32_t> BotStrengthPresets::ForLevel(int32_t level) {
    if (level < 0 || level >= static_cast<int32_t>(Levels.size())) return Levels[0];
    return Levels[static_cast<std::size_t>(level)];
}

}  // namespace kelvo_ui
