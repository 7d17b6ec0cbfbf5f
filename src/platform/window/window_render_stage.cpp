// Drawing scenes on the window.
#include "platform/window/window_render_stage.h"

#include "platform/host/frame_clock.h"
#include "platform/window/desktop_window.h"

namespace kelvo::platform::window {

WindowRenderStage::WindowRenderStage(DesktopWindow& window, host::Color background)
    : window_(window), background_(background), renderer_(window.Renderer()) {}

void WindowRenderStage::Run(host::Scene& scene) {
    int64_t frame = host::FrameClock::Current().FrameCount();
    if (frame != clearedFrame_) {
        clearedFrame_ = frame;
        window_.Clear(background_);
    }
    // In software the scene is written straight into the window's pixels where it can be.
    renderer_.SetTarget(window_.SoftwareSurface());
    renderer_.Render(scene, window_.DrawableWidth(), window_.DrawableHeight());
}

}  // namespace kelvo::platform::window
