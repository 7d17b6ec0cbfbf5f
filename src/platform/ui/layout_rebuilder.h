// Runs layout: root canvases take the screen's size, then content-size fitters and enabled layout groups
// place their subtrees from the top down. The host's layout stage does it for the whole scene each frame.
#pragma once

#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"

namespace kelvo::platform::ui {

class LayoutRebuilder final : public host::IFrameStage {
public:
    // Lays out that rectangle's subtree now.
    static void ForceRebuildLayoutImmediate(host::RectTransform& root);
    static void RebuildScene(host::Scene& scene);

    void Run(host::Scene& scene) override { RebuildScene(scene); }
};

}  // namespace kelvo::platform::ui
