// The room settings panel and the slider's value label.
#include "online/room_settings_controller.h"

#include "online/lobby_rules.h"

namespace kelvo_ui {

const std::array<MessageKey, 3>& RoomSettingsController::BotPerformanceKeys() {
    static const std::array<MessageKey, 3> keys{MessageKey::BotPerformance_Fast, MessageKey::BotPerformance_Medium,
                                                MessageKey::BotPerformance_Smart};
    return keys;
}

std::pair<int32_t, int32_t> RoomSettingsController::GetBotPerformanceForLevel(int32_t level) {
    return BotStrengthPresets::ForLevel(level);
}
std::pair<int32_t, int32_t> RoomSettingsController::GetBotPerformanceSettings() { return GetBotPerformanceForLevel(0); }
void RoomSettingsController::Show(const std::string&, kelvo::platform::host::GameObject*) {}
void RoomSettingsController::ShowWithError(const std::string&, kelvo::platform::host::GameObject*, const std::string&) {}
void RoomSettingsController::ShowAsDefaultSettings(kelvo::platform::host::GameObject*) {}
void RoomSettingsController::Hide() {}
void RoomSettingsController::ShowDuplicateError() {}
int RoomSettingsController::GetTimerSeconds() const { return 60; }
int RoomSettingsController::GetScoreLimit() const { return 600; }
std::optional<std::string> RoomSettingsController::GetValidationError(const std::optional<std::string>& roomName) const {
    return RoomNameRules::GetValidationError(roomName, minRoomNameLength, maxRoomNameLength);
}
void RoomSettingsController::ShowError(const std::string&) {}
void RoomSettingsController::ClearError() {}
void RoomSettingsController::UpdateButtonText(const std::optional<std::string>&) {}
void RoomSettingsController::SaveSettings() {}
void RoomSettingsController::ResetToSavedValues() {}
void RoomSettingsController::OnRoomNameChanged(const std::string&) {}
void RoomSettingsController::OnCreateRoomClicked() {}
void RoomSettingsController::OnCloseClicked() {}
void RoomSettingsController::OnScoreLimitChanged(int) {}
void RoomSettingsController::RefreshLabels() {}
int RoomSettingsController::RoundSliderValue(float value) { return static_cast<int>(value); }
void RoomSettingsController::Awake() {}
void RoomSettingsController::OnDestroy() {}

void SliderValueDisplay::UpdateLabel(float) {}
void SliderValueDisplay::Start() {}
void SliderValueDisplay::OnEnable() {}
void SliderValueDisplay::OnDestroy() {}

}  // namespace kelvo_ui
