// A host, its toolkit stages and a real window on SDL's offscreen video driver (no display needed),
// with the frame loop on a manual pacing clock, for the window's tests.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "platform/host/engine_host.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_system.h"
#include "platform/window/desktop_window.h"
#include "platform/window/pacing_clock.h"
#include "platform/window/window_frame_loop.h"
#include "platform/window/window_render_stage.h"

namespace kelvo::testing_support {

inline void UseHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

class OffscreenWindowApp {
public:
    explicit OffscreenWindowApp(platform::window::WindowOptions options = Options())
        : window((UseHeadlessDrivers(), options)), draw(window), loop(host, window, clock) {
        host.AddStage(platform::host::EngineHost::Stage::Draw, &draw);
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<platform::ui::Canvas>();
        events = &platform::ui::EventSystem::For(scene);
    }
    ~OffscreenWindowApp() {
        host.RemoveStage(&draw);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // nothing left for the next test's window
    }

    static platform::window::WindowOptions Options() {
        platform::window::WindowOptions o;
        o.width = 800;
        o.height = 600;
        o.hidden = true;
        o.software = true;  // the same pixels everywhere; one test covers the accelerated path
        return o;
    }

    platform::host::EngineHost host;
    platform::host::Scene& scene = host.MainScene();
    platform::ui::UiSystem ui{host};
    platform::window::DesktopWindow window;
    platform::window::WindowRenderStage draw;
    platform::window::ManualPacingClock clock;
    platform::window::WindowFrameLoop loop;
    platform::host::GameObject* canvas = nullptr;
    platform::ui::EventSystem* events = nullptr;
};

inline void PushWindowEvent(uint32_t windowId, uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    SDL_PushEvent(&e);
}

}  // namespace kelvo::testing_support
