// The host's draw stage for the window: the first scene drawn in a frame clears the window, each scene
// then draws over it through the scene renderer; the frame loop presents once all have drawn.
#pragma once

#include <cstdint>

#include "platform/host/color.h"
#include "platform/host/engine_host.h"
#include "platform/render/scene_renderer.h"

namespace kelvo::platform::window {

class DesktopWindow;

class WindowRenderStage final : public host::IFrameStage {
public:
    explicit WindowRenderStage(DesktopWindow& window, host::Color background = host::Color::Black());
    void Run(host::Scene& scene) override;
    render::SceneRenderer& Renderer() { return renderer_; }

private:
    DesktopWindow& window_;
    host::Color background_;
    render::SceneRenderer renderer_;
    int64_t clearedFrame_ = -1;
};

}  // namespace kelvo::platform::window
