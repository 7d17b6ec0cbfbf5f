// Holds the menus in one orientation and lets the game table rotate among the allowed ones. On the desktop
// the screen services only record the requested policy; the window keeps its shape.
#pragma once

#include <optional>

#include "app/shell/navigation_state.h"
#include "platform/host/component.h"
#include "platform/services/screen_services.h"

namespace kelvo_ui {

class ScreenOrientationController final : public kelvo::platform::host::Component {
public:
    using ScreenOrientation = kelvo::platform::services::ScreenOrientation;

    // Scene settings.
    bool controlEnabled = true;
    ScreenOrientation lockedOrientation = ScreenOrientation::Portrait;
    bool gameAllowPortrait = true;
    bool gameAllowPortraitUpsideDown = true;
    bool gameAllowLandscapeLeft = true;
    bool gameAllowLandscapeRight = true;
    bool enableDebugLogs = false;

    // The orientation policy of a navigation state; a second call with the same state does nothing.
    void Apply(NavigationState state);

    bool Enabled() const { return controlEnabled; }
    // False frees the rotation; true only sets the flag (the navigation re-applies its state).
    void SetEnabled(bool enabled);
    ScreenOrientation LockedOrientation() const { return lockedOrientation; }
    void SetLockedOrientation(ScreenOrientation orientation) { lockedOrientation = orientation; }

    void LockOrientation();
    void EnableAutoRotation();
    // Rotation off, the given orientation, and the memory of the last state forgotten.
    void ForceOrientation(ScreenOrientation orientation);
    // Takes effect at once in a game state.
    void SetGameOrientations(bool portrait, bool portraitUpsideDown, bool landscapeLeft, bool landscapeRight);

    const std::optional<NavigationState>& LastAppliedState() const { return lastAppliedState_; }

protected:
    void Awake() override;

private:
    void DebugLog(const std::string& line) const;

    std::optional<NavigationState> lastAppliedState_;
};

std::string ToString(kelvo::platform::services::ScreenOrientation orientation);

}  // namespace kelvo_ui
