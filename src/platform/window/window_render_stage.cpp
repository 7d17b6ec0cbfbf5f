// Drawing scenes on the window.
#include "platform/window/window_render_stage.h"

#include <SDL_surface.h>

#include "platform/host/frame_clock.h"
#include "platform/window/desktop_window.h"

namespace kelvo::platform::window {

WindowRenderStage::WindowRenderStage(DesktopWindow& window, host::Color background)
    : window_(window), background_(background), renderer_(window.Renderer()) {}

void WindowRenderStage::Run(host::Scene& scene) {
    int64_t frame = host::FrameClock::Current().FrameCount();
    // In software the scene is written straight into the window's pixels where it can be, and the clear
    // is left to the renderer, which skips it where the scene covers the window.
    SDL_Surface* pixels = window_.SoftwareSurface();
    renderer_.SetTarget(pixels);
    if (frame != clearedFrame_) {
        clearedFrame_ = frame;
        if (pixels && pixels->w == window_.DrawableWidth() && pixels->h == window_.DrawableHeight()) {
            renderer_.ClearFirst(background_);
        } else {
            window_.Clear(background_);
        }
    }
    renderer_.Render(scene, window_.DrawableWidth(), window_.DrawableHeight());
}

}  // namespace kelvo::platform::window
