// The desktop frame loop.
#include "platform/window/window_frame_loop.h"

#include <SDL.h>

#include "platform/services/screen_services.h"

namespace kelvo::platform::window {

// Drives a frame in a fixed order: measure the delta, pump events, apply settings, tick, present,
// wait. Events come first so that a focus change or quit request already counts in the same frame.
// Quitting is checked both on entry and before the wait, so the frame that ends the app does not
// sleep.
WindowFrameLoop::WindowFrameLoop(host::EngineHost& host, DesktopWindow& window, IPacingClock& clock)
    : host_(host), window_(window), pacer_(clock), input_(host, window) {
    input_.SyncScreenSize();
}

void WindowFrameLoop::ApplyApplicationSettings() {
    int vsync = host_.Application().VSyncCount();
    // The applied values start empty, so the first frame passes both settings on; later frames
    // call SDL only on a change.
    if (appliedVSync_ != vsync) {
        appliedVSync_ = vsync;
        window_.SetVSync(vsync);
    }
    bool keepOn = services::ScreenServices::KeepScreenOn();
    if (appliedKeepScreenOn_ != keepOn) {
        appliedKeepScreenOn_ = keepOn;
        if (keepOn) {
            SDL_DisableScreenSaver();
        } else {
            SDL_EnableScreenSaver();
        }
    }
}

bool WindowFrameLoop::RunFrame() {
    auto& app = host_.Application();
    if (app.IsQuitting()) return false;
    lastDelta_ = pacer_.BeginFrame(host_.FrameSeconds());
    input_.PumpEvents();
    ApplyApplicationSettings();
    lastTicked_ = app.IsFocused() || app.RunInBackground();
    if (lastTicked_) {
        host_.Tick(lastDelta_);
        // Follows the tick, which may have changed the selected field.
        input_.SyncTextInput();
        window_.Present();
    } else if (app.QuitRequested()) {
        host_.Shutdown();
    }
    if (app.IsQuitting()) return false;
    // The period is read again: a focus change in this frame already sets the next rate.
    pacer_.EndFrame(host_.FrameSeconds());
    return true;
}

int WindowFrameLoop::Run(std::optional<int> maxFrames) {
    int frames = 0;
    while ((!maxFrames || frames < *maxFrames) && RunFrame()) ++frames;
    return frames;
}

}  // namespace kelvo::platform::window
