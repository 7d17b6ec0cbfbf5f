// The bot strength presets.
#include "online/room_settings_controller.h"

#include <cstddef>

namespace kelvo_ui {

std::pair<int32_t, int32_t> RoomSettingsController::GetBotPerformanceForLevel(int32_t level) {
    if (level < 0 || level >= static_cast<int32_t>(BotPerformancePresets.size())) return BotPerformancePresets[0];
    return BotPerformancePresets[static_cast<std::size_t>(level)];
}

}  // namespace kelvo_ui
