// Runs layout: root canvases take the screen's size, then content-size fitters and enabled layout groups
// place their subtrees from the top down. The host's layout stage does it each frame for what changed:
// the subtrees that the scene's layout marks reach (see Scene::MarkLayoutDirty); a frame in which nothing
// that layout reads has changed lays out nothing.
#pragma once

#include <cstdint>

#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"

namespace kelvo::platform::ui {

class LayoutRebuilder final : public host::IFrameStage {
public:
    // Lays out that rectangle's subtree now.
    static void ForceRebuildLayoutImmediate(host::RectTransform& root);
    // What changed since the last pass.
    static void RebuildScene(host::Scene& scene);
    // Every object, marked or not: what RebuildScene must match.
    static void RebuildSceneFully(host::Scene& scene);
    // How many objects the passes have laid out in this process (a clean frame adds none).
    static uint64_t LaidOutObjects();

    void Run(host::Scene& scene) override { RebuildScene(scene); }
};

}  // namespace kelvo::platform::ui
