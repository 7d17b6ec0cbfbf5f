// The orientation policy and its memory of the last applied state.
#include "app/shell/screen_orientation_controller.h"

#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::services::ScreenOrientation;
using kelvo::platform::services::ScreenServices;

std::string ToString(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::Unknown: return "Unknown";
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
        case ScreenOrientation::AutoRotation: return "AutoRotation";
    }
    // Reached only by a value outside the named ones, which is then shown as its number.
    return std::to_string(static_cast<int>(orientation));
}

void ScreenOrientationController::DebugLog(const std::string& line) const {
    if (enableDebugLogs) Log::Info(line);
}

// Locks before any navigation state is known and leaves lastAppliedState_ empty, so the first
// Apply still takes effect even when it is for a menu.
void ScreenOrientationController::Awake() {
    if (controlEnabled) LockOrientation();
}

// Neither this nor EnableAutoRotation looks at controlEnabled or touches lastAppliedState_; those
// checks belong to the callers.
void ScreenOrientationController::LockOrientation() {
    ScreenServices::SetAutorotateToPortrait(false);
    ScreenServices::SetAutorotateToPortraitUpsideDown(false);
    ScreenServices::SetAutorotateToLandscapeLeft(false);
    ScreenServices::SetAutorotateToLandscapeRight(false);
    ScreenServices::SetOrientation(lockedOrientation);
}

// The four flags set which ways the screen may turn, and AutoRotation then hands the choice among
// them to the screen services.
void ScreenOrientationController::EnableAutoRotation() {
    ScreenServices::SetAutorotateToPortrait(gameAllowPortrait);
    ScreenServices::SetAutorotateToPortraitUpsideDown(gameAllowPortraitUpsideDown);
    ScreenServices::SetAutorotateToLandscapeLeft(gameAllowLandscapeLeft);
    ScreenServices::SetAutorotateToLandscapeRight(gameAllowLandscapeRight);
    ScreenServices::SetOrientation(ScreenOrientation::AutoRotation);
}

void ScreenOrientationController::Apply(NavigationState state) {
    if (!controlEnabled) {
        DebugLog("[ScreenOrientation] Control disabled, skipping");
        return;
    }
    // Compares the exact state, not just menu against game: going from MainMenu to Lobby locks
    // again with the same result, while a repeated Lobby returns here.
    if (lastAppliedState_ == state) return;
    lastAppliedState_ = state;
    if (IsGameState(state)) {
        EnableAutoRotation();
        DebugLog(std::string("[ScreenOrientation] Game layer - auto-rotation enabled ") +
                 Format("(P:{0} PUD:{1} ", gameAllowPortrait, gameAllowPortraitUpsideDown) +
                 Format("LL:{0} LR:{1})", gameAllowLandscapeLeft, gameAllowLandscapeRight));
    } else {
        LockOrientation();
        DebugLog(Format("[ScreenOrientation] Menu layer - locked to {0}", ToString(lockedOrientation)));
    }
}

void ScreenOrientationController::SetEnabled(bool enabled) {
    controlEnabled = enabled;
    // Rotation is freed with the game's flags even when a menu is showing.
    if (!enabled) EnableAutoRotation();
}

void ScreenOrientationController::ForceOrientation(ScreenOrientation orientation) {
    ScreenServices::SetAutorotateToPortrait(false);
    ScreenServices::SetAutorotateToPortraitUpsideDown(false);
    ScreenServices::SetAutorotateToLandscapeLeft(false);
    ScreenServices::SetAutorotateToLandscapeRight(false);
    ScreenServices::SetOrientation(orientation);
    // Without this an Apply of the state that was current before would return early and the forced
    // orientation would stay. Now the next Apply of any state sets its policy again.
    lastAppliedState_.reset();
    DebugLog(Format("[ScreenOrientation] Forced to {0}", ToString(orientation)));
}

void ScreenOrientationController::SetGameOrientations(bool portrait, bool portraitUpsideDown, bool landscapeLeft,
                                                      bool landscapeRight) {
    gameAllowPortrait = portrait;
    gameAllowPortraitUpsideDown = portraitUpsideDown;
    gameAllowLandscapeLeft = landscapeLeft;
    gameAllowLandscapeRight = landscapeRight;
    // In a menu the flags are only stored and are read when a game state is next applied. After
    // ForceOrientation there is no remembered state, so the forced orientation is left alone too.
    if (lastAppliedState_ && IsGameState(*lastAppliedState_)) EnableAutoRotation();
}

}  // namespace kelvo_ui
