// The bot strength presets, as the room settings offer them.
#include "online/room_settings_controller.h"

namespace kelvo_ui {

std::pair<int32_t, int32_t> RoomSettingsController::GetBotPerformanceForLevel(int32_t level) {
    return BotStrengthPresets::ForLevel(level);
}

}  // namespace kelvo_ui
