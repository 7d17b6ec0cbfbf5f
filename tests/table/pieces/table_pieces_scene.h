// A headless host with the toolkit's stages and one root canvas on a 1000 x 800 screen, whose frames last
// 1/32 s (exact in binary, so elapsed times add up without drift), for the table pieces' tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/host/vector2.h"
#include "platform/host/vector3.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace kelvo::testing_support {

class TablePiecesScene {
public:
    static constexpr double FrameSeconds = 1.0 / 32;

    TablePiecesScene() {
        host.Application().SetScreenSize(1000, 800);
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<platform::ui::Canvas>();
        Frame();
    }

    void Frame() { host.Tick(FrameSeconds); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    // Without the layout stage, groups place their children only when code rebuilds them (to look at a
    // frame's positions before the layout of that frame moves them).
    void SetLayoutStage(bool on) {
        if (on && !ui) ui.emplace(host);
        if (!on) ui.reset();
    }

    platform::host::GameObject* Object(const std::string& name, platform::host::GameObject* parent = nullptr,
                                       platform::host::Vector2 size = {100, 100}) {
        platform::host::GameObject* o = scene.CreateObject(name, parent ? parent : canvas);
        o->Transform().SetSizeDelta(size);
        return o;
    }

    platform::host::EngineHost host;
    platform::host::Scene& scene = host.MainScene();
    std::optional<platform::ui::UiSystem> ui{std::in_place, host};
    platform::host::GameObject* canvas = nullptr;
};

// The ease-in-out curve the animations use by default.
inline float EaseInOut(float t) { return t * t * (3 - 2 * t); }

// Positions compared axis by axis, so a failure names the axis: anchored layout positions within a thousandth,
// world positions (after the canvas scale) within a hundredth.
inline void ExpectNear(platform::host::Vector2 expected, platform::host::Vector2 actual, float tolerance = 1e-3f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}
inline void ExpectNear(platform::host::Vector3 expected, platform::host::Vector3 actual, float tolerance = 1e-2f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

}  // namespace kelvo::testing_support
