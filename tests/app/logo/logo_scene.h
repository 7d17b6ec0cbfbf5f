// A headless host with one root canvas whose frames last 1/32 s (exact in binary, so times add up
// without drift), the resources pointed at a temporary folder of small logo pictures, and the log captured.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>

#include "app/logo/logo_animation_controller.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "support/temp_folder.h"

namespace kelvo_ui::testing {

namespace host = kelvo::platform::host;

class LogoScene {
public:
    static constexpr double FrameSeconds = 1.0 / 32;

    LogoScene() {
        kelvo::platform::Resources::SetRoot(assets.Path());
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<kelvo::platform::ui::Canvas>();
    }
    ~LogoScene() { kelvo::platform::Resources::Reset(); }

    void Frame() { engine.Tick(FrameSeconds); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    void Seconds(double seconds) { Frames(static_cast<int>(seconds / FrameSeconds + 0.5)); }

    host::GameObject* Object(const std::string& name, host::GameObject* parent = nullptr, host::Vector2 size = {100, 100}) {
        host::GameObject* o = scene.CreateObject(name, parent ? parent : canvas);
        o->Transform().SetSizeDelta(size);
        return o;
    }

    void WritePng(const std::string& relative, int w, int h) const {
        auto file = assets.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 160, 30, 255));
        ASSERT_EQ(0, IMG_SavePNG(s, file.c_str()));
        SDL_FreeSurface(s);
    }
    // The six logo pictures as single sprites.
    void WriteAllSprites() const {
        for (const char* name : LogoAnimationController::AllSpriteNames) WritePng(std::string("Sprites/") + name + ".png", 8, 6);
    }

    kelvo::testing_support::TempFolder assets;
    host::EngineHost engine;
    host::Scene& scene = engine.MainScene();
    host::GameObject* canvas = nullptr;
    kelvo::platform::LogCapture log;
};

}  // namespace kelvo_ui::testing
