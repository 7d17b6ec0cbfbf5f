// The screen services' state, one per process behind the static API.
#include "platform/services/screen_services.h"

#include "platform/core/process_state.h"
#include "platform/host/application_state.h"

namespace kelvo::platform::services {

namespace {

// Answers questions about the screen from two sources: the size, and the orientation that follows
// from it, come live from the host's application state, while requests and overrides sit in one
// static struct. The setters only write that struct, and the getters read it back. Reset, also
// registered with ProcessState, restores the struct's defaults.
struct ScreenState {
    ScreenOrientation requested = ScreenOrientation::Unknown;
    bool portrait = true;
    bool portraitUpsideDown = true;
    bool landscapeLeft = true;
    bool landscapeRight = true;
    int sleepTimeout = SleepTimeout::SystemSetting;
    std::optional<host::Rect> safeArea;
};

// Built on first use, so it is ready even for a caller that runs during static initialization.
ScreenState& State() {
    static ScreenState state;
    return state;
}

const ProcessState::Registrar registrar("ScreenServices", ProcessState::Layer::Platform, [] { ScreenServices::Reset(); });

}  // namespace

int ScreenServices::Width() { return host::ApplicationState::Current().ScreenWidth(); }
int ScreenServices::Height() { return host::ApplicationState::Current().ScreenHeight(); }

host::Rect ScreenServices::SafeArea() {
    // An override is returned as it was set, neither clipped to the screen nor rescaled when the
    // size changes.
    if (State().safeArea) return *State().safeArea;
    return host::Rect(0, 0, static_cast<float>(Width()), static_cast<float>(Height()));
}

ScreenOrientation ScreenServices::Orientation() {
    // The comparison is strict, so a square 800 by 800 window counts as LandscapeLeft, while 1080
    // by 1920 is Portrait.
    return Height() > Width() ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

void ScreenServices::SetSafeArea(std::optional<host::Rect> area) { State().safeArea = area; }

// Kept apart from Orientation: after a request for Portrait, a 1920 by 1080 window still reports
// LandscapeLeft.
void ScreenServices::SetOrientation(ScreenOrientation orientation) { State().requested = orientation; }
ScreenOrientation ScreenServices::RequestedOrientation() { return State().requested; }

bool ScreenServices::AutorotateToPortrait() { return State().portrait; }
bool ScreenServices::AutorotateToPortraitUpsideDown() { return State().portraitUpsideDown; }
bool ScreenServices::AutorotateToLandscapeLeft() { return State().landscapeLeft; }
bool ScreenServices::AutorotateToLandscapeRight() { return State().landscapeRight; }
void ScreenServices::SetAutorotateToPortrait(bool allowed) { State().portrait = allowed; }
void ScreenServices::SetAutorotateToPortraitUpsideDown(bool allowed) { State().portraitUpsideDown = allowed; }
void ScreenServices::SetAutorotateToLandscapeLeft(bool allowed) { State().landscapeLeft = allowed; }
void ScreenServices::SetAutorotateToLandscapeRight(bool allowed) { State().landscapeRight = allowed; }

int ScreenServices::GetSleepTimeout() { return State().sleepTimeout; }
void ScreenServices::SetSleepTimeout(int timeout) { State().sleepTimeout = timeout; }

// The defaults live in the member initializers, so a new field needs one there to be reset
// properly.
void ScreenServices::Reset() { State() = ScreenState{}; }

}  // namespace kelvo::platform::services
