// A host with the toolkit's stages and one root canvas on a 1000 x 800 screen, for the toolkit's tests.
#pragma once

#include <string>

#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_system.h"

namespace kelvo::testing_support {

class UiTestScene {
public:
    UiTestScene() {
        host.Application().SetScreenSize(1000, 800);
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<platform::ui::Canvas>();
        events = &platform::ui::EventSystem::For(scene);
        Frame();
    }

    void Frame() { host.Tick(1.0 / 30); }

    // A white image of the given size centred at the given offset from the screen's centre.
    platform::host::GameObject* Box(const std::string& name, platform::host::GameObject* parent, platform::host::Vector2 position,
                                    platform::host::Vector2 size) {
        platform::host::GameObject* o = scene.CreateObject(name, parent ? parent : canvas);
        o->Transform().SetSizeDelta(size);
        o->Transform().SetAnchoredPosition(position);
        o->AddComponent<platform::ui::Image>();
        return o;
    }
    // Screen point of an offset from the centre.
    static platform::host::Vector2 At(float x, float y) { return {500 + x, 400 + y}; }
    void Tap(platform::host::Vector2 point) {
        events->InjectTap(point);
        Frame();
    }

    platform::host::EngineHost host;
    platform::host::Scene& scene = host.MainScene();
    platform::ui::UiSystem ui{host};
    platform::host::GameObject* canvas = nullptr;
    platform::ui::EventSystem* events = nullptr;
};

}  // namespace kelvo::testing_support
