// The room settings panel (room creation and the player's defaults) and the slider's value label.
#include "online/room_settings_controller.h"

#include <cmath>

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "presentation/settings/player_settings.h"
#include "presentation/sounds/sound_manager.h"
#include "online/lobby_rules.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/host/game_object.h"
#include "platform/ui/rich_text.h"

namespace kelvo_ui {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo::platform::Format;
using kelvo::platform::Log;

namespace {

// Accepts null, so optional references can be passed without a check at each call.
void SetObjectActive(host::Component* component, bool active) {
    if (component && component->GetGameObject()) component->GetGameObject()->SetActive(active);
}

void PlayClick() {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayClick();
}

// The index of the saved limit in the list, or that of 600 when it is not there.
int SavedScoreLimitIndex() {
    int saved = PlayerSettings::Default().ScoreLimit;
    const auto& values = RoomSettingsController::ScoreLimitValues;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == saved) return static_cast<int>(i);
    }
    // This position must stay that of 600 in ScoreLimitValues. The result is always a valid index,
    // which is why callers use it on the array without a range check.
    return 1;
}

// The saved level doubles as the dropdown index. Levels outside 0 to 2 become 0, so a saved 3
// selects the first entry; the bound must match the number of entries in BotPerformanceKeys.
int SavedBotLevelIndex() {
    int level = PlayerSettings::Default().BotPerformanceLevel;
    return level >= 0 && level < 3 ? level : 0;
}

// Sets the reading direction together with the text, since a change of language can alter both.
void SetLabel(ui::Text* label, MessageKey key) {
    if (!label) return;
    label->SetRightToLeftText(LocalizationManager::IsRTL());
    label->SetText(MessageProvider::GetShapedTemplate(key));
}

}  // namespace

// The order is part of the saved data: SaveSettings stores the dropdown index as the level, so
// moving a key would change what a stored level means.
const std::array<MessageKey, 3>& RoomSettingsController::BotPerformanceKeys() {
    static const std::array<MessageKey, 3> keys{MessageKey::BotPerformance_Fast, MessageKey::BotPerformance_Medium,
                                                MessageKey::BotPerformance_Smart};
    return keys;
}

std::pair<int32_t, int32_t> RoomSettingsController::GetBotPerformanceForLevel(int32_t level) {
    return BotStrengthPresets::ForLevel(level);
}

// Reads the saved level, not the dropdown, so a new choice counts only after SaveSettings.
std::pair<int32_t, int32_t> RoomSettingsController::GetBotPerformanceSettings() {
    return GetBotPerformanceForLevel(PlayerSettings::Default().BotPerformanceLevel);
}

// In the default rounding mode halves go to the even neighbour: 44.5 gives 44 and 45.5 gives 46.
// The slider's label, GetTimerSeconds and SaveSettings all round here, so the number shown is the
// number used.
int RoomSettingsController::RoundSliderValue(float value) { return static_cast<int>(std::nearbyint(value)); }

// ---- first activation and destruction ----

// The first activation: the host starts the panel, or an opening call comes first. Not at wake-up, which
// comes before code that builds the panel has set its references.
void RoomSettingsController::Start() { EnsureInitialized(); }

// Runs its body once, whichever of Start, Show or ShowAsDefaultSettings comes first. Without the
// flag the listeners would be attached twice, and one click would create two rooms.
void RoomSettingsController::EnsureInitialized() {
    if (initialized_) return;
    initialized_ = true;
    if (closeButton) closeHandle_ = closeButton->onClick.AddListener([this] { OnCloseClicked(); });
    if (createRoomButton) createHandle_ = createRoomButton->onClick.AddListener([this] { OnCreateRoomClicked(); });
    if (roomNameInput) {
        nameHandle_ = roomNameInput->onValueChanged.AddListener([this](const std::string& text) { OnRoomNameChanged(text); });
        roomNameInput->SetCharacterLimit(maxRoomNameLength);
    }
    // Filled before its listener is attached; the fill sets selectedScoreLimit_ itself and does
    // not depend on a change event.
    FillScoreLimitDropdown();
    if (scoreLimitDropdown) scoreHandle_ = scoreLimitDropdown->onValueChanged.AddListener([this](int index) { OnScoreLimitChanged(index); });
    FillBotPerformanceDropdown();
    localeHandle_ = MessageProvider::OnLocaleChanged().Add([this] { RefreshLabels(); });
    RefreshLabels();
}

// A panel that was never initialized has nothing to detach. The locale event is reached through a
// static call and is not owned by the panel, so a listener left there could call into a destroyed
// object.
void RoomSettingsController::OnDestroy() {
    if (!initialized_) return;
    MessageProvider::OnLocaleChanged().Remove(localeHandle_);
    if (closeButton) closeButton->onClick.RemoveListener(closeHandle_);
    if (createRoomButton) createRoomButton->onClick.RemoveListener(createHandle_);
    if (roomNameInput) roomNameInput->onValueChanged.RemoveListener(nameHandle_);
    if (scoreLimitDropdown) scoreLimitDropdown->onValueChanged.RemoveListener(scoreHandle_);
}

void RoomSettingsController::FillScoreLimitDropdown() {
    ui::Dropdown* dropdown = scoreLimitDropdown.Get();
    if (!dropdown) return;
    std::vector<std::string> options;
    for (int32_t value : ScoreLimitValues) options.push_back(std::to_string(value));
    dropdown->ClearOptions();
    dropdown->AddOptions(options);
    int index = SavedScoreLimitIndex();
    dropdown->SetValueWithoutNotify(index);
    // Set by hand because SetValueWithoutNotify does not reach OnScoreLimitChanged.
    selectedScoreLimit_ = ScoreLimitValues[static_cast<size_t>(index)];
}

// The option texts depend on the language, so RefreshLabels rebuilds them too. Clearing the list
// drops the selection's entry, hence the index is set again once the new options are in.
void RoomSettingsController::FillBotPerformanceDropdown() {
    ui::Dropdown* dropdown = botPerformanceDropdown.Get();
    if (!dropdown) return;
    std::vector<std::string> options;
    for (MessageKey key : BotPerformanceKeys()) options.push_back(MessageProvider::GetShapedTemplate(key));
    dropdown->ClearOptions();
    dropdown->AddOptions(options);
    dropdown->SetValueWithoutNotify(SavedBotLevelIndex());
}

void RoomSettingsController::ApplySavedTimer() {
    // Uses the notifying setter, unlike ResetToSavedValues, so that a SliderValueDisplay on this
    // slider can follow the change.
    if (timerDurationSlider) timerDurationSlider->SetValue(static_cast<float>(PlayerSettings::Default().TurnTimerSeconds));
}

void RoomSettingsController::RefreshLabels() {
    bool defaults = currentMode_ == SettingsPanelMode::DefaultSettings;
    SetLabel(settingsTitleLabel.Get(), defaults ? MessageKey::Settings_DefaultTitle : MessageKey::Settings_Title);
    // The button's text is set here only for the defaults panel. In room creation it carries the
    // room name and is written by UpdateButtonText.
    if (defaults) SetLabel(ButtonLabel(), MessageKey::Button_SaveSettings);
    SetLabel(roomNameLabel.Get(), MessageKey::Settings_RoomName);
    SetLabel(timerLabel.Get(), MessageKey::Settings_Timer);
    SetLabel(scoreLimitLabel.Get(), MessageKey::Settings_ScoreLimit);
    SetLabel(botPerformanceLabel.Get(), MessageKey::BotPerformance_Label);
    FillBotPerformanceDropdown();
}

// An assigned label wins; otherwise the text is looked up under the button. Null when there is no
// button or no text, so callers check it.
ui::Text* RoomSettingsController::ButtonLabel() const {
    if (createRoomButtonText) return createRoomButtonText.Get();
    ui::Button* button = createRoomButton.Get();
    return button && button->GetGameObject() ? button->GetGameObject()->GetComponentInChildren<ui::Text>(true) : nullptr;
}

void RoomSettingsController::SetCallerActive(bool active) {
    if (host::GameObject* caller = callerCanvas_.Get()) caller->SetActive(active);
}

// ---- opening and closing ----

void RoomSettingsController::Show(const std::string& playerNickname, host::GameObject* callerCanvas) {
    EnsureInitialized();
    currentMode_ = SettingsPanelMode::RoomCreation;
    callerCanvas_ = callerCanvas;
    defaultRoomName_ = playerNickname;

    SetObjectActive(roomNameInput.Get(), true);
    SetObjectActive(roomNameLabel.Get(), true);
    if (ui::InputField* input = roomNameInput.Get()) {
        // The text is set silently and the handler then called directly, so the name is checked
        // exactly once, even if the field already held the same text. Reading it back checks what
        // the field really contains.
        input->SetTextWithoutNotify(playerNickname);
        OnRoomNameChanged(input->GetText());
    }
    ApplySavedTimer();
    if (ui::Dropdown* dropdown = scoreLimitDropdown.Get()) {
        int index = SavedScoreLimitIndex();
        dropdown->SetValueWithoutNotify(index);
        selectedScoreLimit_ = ScoreLimitValues[static_cast<size_t>(index)];
        Log::Info(Format("[RoomSettings] Score limit initialized from PlayerSettings: {0} (dropdown index {1})",
                         selectedScoreLimit_, index));
    }
    // Also gives the button its text when the panel has no name field and the block above was
    // skipped.
    UpdateButtonText(defaultRoomName_);
    ClearError();
    RefreshLabels();

    SetCallerActive(false);
    if (GetGameObject()) GetGameObject()->SetActive(true);
    // The field takes the focus only now, after the panel's object has been made active.
    if (ui::InputField* input = roomNameInput.Get()) {
        input->Select();
        input->ActivateInputField();
    }
}

void RoomSettingsController::ShowWithError(const std::string& playerNickname, host::GameObject* callerCanvas,
                                           const std::string& message) {
    // Show clears the error label, so the message must be set after it.
    Show(playerNickname, callerCanvas);
    ShowError(message);
}

// Opens the same panel for editing the player's defaults. The name field and its label are hidden,
// and the button then saves instead of creating a room.
void RoomSettingsController::ShowAsDefaultSettings(host::GameObject* callerCanvas) {
    EnsureInitialized();
    currentMode_ = SettingsPanelMode::DefaultSettings;
    callerCanvas_ = callerCanvas;
    SetObjectActive(roomNameInput.Get(), false);
    SetObjectActive(roomNameLabel.Get(), false);
    ApplySavedTimer();
    FillScoreLimitDropdown();
    FillBotPerformanceDropdown();
    // An invalid name in an earlier room creation may have left the button disabled, and with the
    // name field hidden nothing else would enable it.
    if (createRoomButton) createRoomButton->SetInteractable(true);
    ClearError();
    RefreshLabels();
    SetCallerActive(false);
    if (GetGameObject()) GetGameObject()->SetActive(true);
}

void RoomSettingsController::Hide() {
    if (callerCanvas_) {
        SetCallerActive(true);
        // Forgetting the caller makes a second Hide harmless: it will not switch that canvas on
        // again.
        callerCanvas_.Reset();
    }
    if (GetGameObject()) GetGameObject()->SetActive(false);
}

// OnCreateRoomClicked switches the panel off as soon as it has sent the request, so a refusal that
// arrives later has to switch it on again. The typed name and the remembered caller are still in
// place.
void RoomSettingsController::ShowDuplicateError() {
    ShowError(MessageFormatter::Format(MessageKey::Room_NameAlreadyExists, std::vector<MessageToken>{}));
    if (GetGameObject()) GetGameObject()->SetActive(true);
}

// ---- values ----

int RoomSettingsController::GetTimerSeconds() const {
    // Without a slider the turn time is 60 seconds.
    return timerDurationSlider ? RoundSliderValue(timerDurationSlider->Value()) : 60;
}

int RoomSettingsController::GetScoreLimit() const {
    // Zero or less means that no limit has been selected, and the saved one is used.
    return selectedScoreLimit_ > 0 ? selectedScoreLimit_ : PlayerSettings::Default().ScoreLimit;
}

// No value means the name is accepted. The check while typing and the one on creating both come
// here, so they apply the same length limits.
std::optional<std::string> RoomSettingsController::GetValidationError(const std::optional<std::string>& roomName) const {
    return RoomNameRules::GetValidationError(roomName, minRoomNameLength, maxRoomNameLength);
}

void RoomSettingsController::OnScoreLimitChanged(int index) {
    // An index outside the list leaves the former limit in place.
    if (index >= 0 && index < static_cast<int>(ScoreLimitValues.size())) {
        selectedScoreLimit_ = ScoreLimitValues[static_cast<size_t>(index)];
    }
}

// Each control that is absent leaves its setting as it was. The score limit is stored as a value,
// index 1 giving 600, but the bot level as the index itself.
void RoomSettingsController::SaveSettings() {
    PlayerSettings& settings = PlayerSettings::Default();
    if (ui::Dropdown* dropdown = scoreLimitDropdown.Get()) {
        int index = dropdown->Value();
        if (index >= 0 && index < static_cast<int>(ScoreLimitValues.size())) settings.ScoreLimit = ScoreLimitValues[static_cast<size_t>(index)];
    }
    if (botPerformanceDropdown) settings.BotPerformanceLevel = botPerformanceDropdown->Value();
    if (timerDurationSlider) settings.TurnTimerSeconds = RoundSliderValue(timerDurationSlider->Value());
    settings.Save();
}

// Puts the controls back to the saved settings without change events, so selectedScoreLimit_ has
// to be brought into line by hand.
void RoomSettingsController::ResetToSavedValues() {
    if (ui::Dropdown* dropdown = scoreLimitDropdown.Get()) {
        int index = SavedScoreLimitIndex();
        dropdown->SetValueWithoutNotify(index);
        selectedScoreLimit_ = ScoreLimitValues[static_cast<size_t>(index)];
    }
    if (botPerformanceDropdown) botPerformanceDropdown->SetValueWithoutNotify(SavedBotLevelIndex());
    if (timerDurationSlider) {
        timerDurationSlider->SetValueWithoutNotify(static_cast<float>(PlayerSettings::Default().TurnTimerSeconds));
    }
}

// ---- name, error and button ----

void RoomSettingsController::OnRoomNameChanged(const std::string& text) {
    // An error on display belonged to the previous text, so it goes at the first edit.
    ClearError();
    if (createRoomButton) createRoomButton->SetInteractable(!GetValidationError(text));
    UpdateButtonText(text);
}

void RoomSettingsController::UpdateButtonText(const std::optional<std::string>& roomName) {
    ui::Text* label = ButtonLabel();
    if (!label) return;
    // An empty name falls back to the default one and " abc " shows as "abc", the same choice that
    // OnCreateRoomClicked makes, so the button announces the name that will be sent.
    std::string name = roomName && !roomName->empty() ? kelvo::platform::Trim(*roomName) : defaultRoomName_;
    label->SetRightToLeftText(LocalizationManager::IsRTL());
    label->SetText(MessageFormatter::Format(MessageKey::Button_CreateTableFormat, "RoomName", ui::RichText::Escape(name)));
}

void RoomSettingsController::ShowError(const std::string& message) {
    ui::Text* label = errorText.Get();
    if (!label) return;
    label->SetRightToLeftText(LocalizationManager::IsRTL());
    label->SetText(message);
    SetObjectActive(label, true);
}

void RoomSettingsController::ClearError() {
    ui::Text* label = errorText.Get();
    if (!label) return;
    label->SetText("");
    SetObjectActive(label, false);
}

// ---- buttons ----

void RoomSettingsController::OnCreateRoomClicked() {
    PlayClick();
    if (currentMode_ == SettingsPanelMode::DefaultSettings) {
        SaveSettings();
        Hide();
        return;
    }
    // The name is checked again below because the trimmed or default name can differ from the text
    // that was checked while typing.
    std::string name = roomNameInput && !roomNameInput->GetText().empty() ? kelvo::platform::Trim(roomNameInput->GetText())
                                                                          : defaultRoomName_;
    if (std::optional<std::string> error = GetValidationError(name)) {
        ShowError(*error);
        return;
    }
    int timer = GetTimerSeconds();
    // Saved before the event, so that listeners reading PlayerSettings or
    // GetBotPerformanceSettings already find the new choices.
    SaveSettings();
    OnCreateRoom.Invoke(name, timer);
    // Switches off only the panel and does not call Hide: the caller stays hidden and remembered,
    // so ShowDuplicateError can bring the panel back and closing it still returns to the caller.
    if (GetGameObject()) GetGameObject()->SetActive(false);
}

void RoomSettingsController::OnCloseClicked() {
    PlayClick();
    // Drops unsaved choices; otherwise GetScoreLimit would go on returning a limit the player had
    // abandoned.
    ResetToSavedValues();
    Hide();
}

// ---- the slider's label ----

void SliderValueDisplay::Start() {
    // Both references are required. If either is missing no listener is attached, and handle_
    // stays empty for OnDestroy.
    if (!slider || !valueLabel) {
        Log::Warning("[SliderValueDisplay] Slider or label not assigned!");
        return;
    }
    handle_ = slider->onValueChanged.AddListener([this](float value) { UpdateLabel(value); });
    // The listener reports later changes only, so the starting value is written here.
    UpdateLabel(slider->Value());
}

// The slider may have been moved without an event, as ResetToSavedValues does, so the label is
// read again each time it is enabled.
void SliderValueDisplay::OnEnable() {
    if (slider && valueLabel) UpdateLabel(slider->Value());
}

void SliderValueDisplay::OnDestroy() {
    if (slider && handle_) slider->onValueChanged.RemoveListener(handle_);
}

void SliderValueDisplay::UpdateLabel(float value) {
    // A value of 44.6 is shown as 45, the same whole number that GetTimerSeconds would return.
    if (valueLabel) valueLabel->SetText(Format(format, RoomSettingsController::RoundSliderValue(value)));
}

}  // namespace kelvo_ui
