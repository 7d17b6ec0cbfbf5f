// The room settings panel as the main menu reaches it: opened as the editor of the player's default room
// settings, hiding the caller's page until it closes. The lobby's settings panel implements it.
#pragma once

namespace kelvo::platform::host {
class GameObject;
}

namespace kelvo_ui {

class IDefaultSettingsPanel {
public:
    virtual ~IDefaultSettingsPanel() = default;
    virtual void ShowAsDefaultSettings(kelvo::platform::host::GameObject* callerCanvas) = 0;
};

}  // namespace kelvo_ui
