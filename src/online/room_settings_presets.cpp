// The bot strength presets of the room settings, apart from the panel: the local game and the bots' tests
// read them without taking in the panel and what it uses.
#include "app/settings/player_settings.h"
#include "online/room_settings_controller.h"

namespace kelvo_ui {

const std::array<MessageKey, 3>& RoomSettingsController::BotPerformanceKeys() {
    static const std::array<MessageKey, 3> keys{MessageKey::BotPerformance_Fast, MessageKey::BotPerformance_Medium,
                                                MessageKey::BotPerformance_Smart};
    return keys;
}

std::pair<int32_t, int32_t> RoomSettingsController::GetBotPerformanceForLevel(int32_t level) {
    return BotStrengthPresets::ForLevel(level);
}

std::pair<int32_t, int32_t> RoomSettingsController::GetBotPerformanceSettings() {
    return GetBotPerformanceForLevel(PlayerSettings::Default().BotPerformanceLevel);
}

}  // namespace kelvo_ui
