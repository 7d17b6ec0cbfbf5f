// The room settings panel, in two uses: from the lobby it names and creates a room (turn timer, score limit,
// bot strength) and raises OnCreateRoom; from the main menu it edits the player's default settings. Whatever
// it creates with it saves as the new defaults. It also holds the bot strength presets that the local game
// and the online rooms hand to the bots.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presentation/messages/message_key.h"
#include "presentation/settings/bot_strength_presets.h"
#include "online/i_default_settings_panel.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/ui/controls.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

namespace kelvo_ui {

enum class SettingsPanelMode { RoomCreation = 0, DefaultSettings = 1 };

class RoomSettingsController final : public kelvo::platform::host::Component, public IDefaultSettingsPanel {
public:
    // (determinizations, iterations per determinization) by level: Fast, Medium, Smart.
    static constexpr std::array<std::pair<int32_t, int32_t>, 3> BotPerformancePresets = BotStrengthPresets::Levels;
    static const std::array<MessageKey, 3>& BotPerformanceKeys();
    static constexpr std::array<int32_t, 3> ScoreLimitValues{400, 600, 1000};

    // Controls.
    kelvo::platform::host::Ref<kelvo::platform::ui::InputField> roomNameInput;
    kelvo::platform::host::Ref<kelvo::platform::ui::Button> closeButton;
    kelvo::platform::host::Ref<kelvo::platform::ui::Button> createRoomButton;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> createRoomButtonText;  // else found under the button
    kelvo::platform::host::Ref<kelvo::platform::ui::Slider> timerDurationSlider;
    kelvo::platform::host::Ref<kelvo::platform::ui::Dropdown> scoreLimitDropdown;
    kelvo::platform::host::Ref<kelvo::platform::ui::Dropdown> botPerformanceDropdown;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> errorText;
    // Labels.
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> settingsTitleLabel;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> roomNameLabel;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> timerLabel;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> scoreLimitLabel;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> botPerformanceLabel;

    int minRoomNameLength = 3;
    int maxRoomNameLength = 30;

    // The room name (trimmed) and the turn-timer seconds of a creation.
    kelvo::platform::ui::UiEvent<std::string, int> OnCreateRoom;

    // Opens for a room creation under the nickname, hiding the caller's page.
    void Show(const std::string& playerNickname, kelvo::platform::host::GameObject* callerCanvas);
    // Opens for a creation with the error shown (a refused name of the new-table row).
    void ShowWithError(const std::string& playerNickname, kelvo::platform::host::GameObject* callerCanvas,
                       const std::string& message);
    void ShowAsDefaultSettings(kelvo::platform::host::GameObject* callerCanvas) override;
    void Hide();
    // The service refused the creation because the name exists: the panel again, with the error.
    void ShowDuplicateError();

    // The slider's value rounded (halves to even), 60 without slider.
    int GetTimerSeconds() const;
    // The chosen limit once the dropdown was filled, else the saved one.
    int GetScoreLimit() const;
    // The preset of the level; any level outside the table gets the first one.
    static std::pair<int32_t, int32_t> GetBotPerformanceForLevel(int32_t level);
    // The preset of the saved level.
    static std::pair<int32_t, int32_t> GetBotPerformanceSettings();

    bool IsRoomNameValid(const std::optional<std::string>& roomName) const { return !GetValidationError(roomName); }
    std::optional<std::string> GetValidationError(const std::optional<std::string>& roomName) const;
    void ShowError(const std::string& message);
    void ClearError();
    void UpdateButtonText(const std::optional<std::string>& roomName);
    void SaveSettings();
    void ResetToSavedValues();

    // Handlers of the controls.
    void OnRoomNameChanged(const std::string& text);
    void OnCreateRoomClicked();
    void OnCloseClicked();
    void OnScoreLimitChanged(int index);
    void RefreshLabels();

    SettingsPanelMode CurrentMode() const { return currentMode_; }
    const std::string& DefaultRoomName() const { return defaultRoomName_; }
    int SelectedScoreLimit() const { return selectedScoreLimit_; }

    // Nearest whole number, halves to the even neighbour.
    static int RoundSliderValue(float value);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void EnsureInitialized();
    void FillScoreLimitDropdown();
    void FillBotPerformanceDropdown();
    void ApplySavedTimer();
    kelvo::platform::ui::Text* ButtonLabel() const;
    void SetCallerActive(bool active);

    bool initialized_ = false;
    SettingsPanelMode currentMode_ = SettingsPanelMode::RoomCreation;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> callerCanvas_;
    std::string defaultRoomName_;
    int selectedScoreLimit_ = -1;
    int localeHandle_ = 0;
    int closeHandle_ = 0, createHandle_ = 0, nameHandle_ = 0, scoreHandle_ = 0;
};

// Writes a slider's value into a label ("Timer {0}s" unless the scene sets another format).
class SliderValueDisplay final : public kelvo::platform::host::Component {
public:
    kelvo::platform::host::Ref<kelvo::platform::ui::Slider> slider;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> valueLabel;
    std::string format = "Timer {0}s";

    void UpdateLabel(float value);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    int handle_ = 0;
};

}  // namespace kelvo_ui
