// A canvas: the root of a drawn interface (screen overlay, sized to the screen by its scaler), or a
// nested canvas that overrides the drawing order of its subtree (a played card above the others).
#pragma once

#include "platform/host/camera.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"

namespace kelvo::platform::ui {

// How a root canvas is placed: over the screen, in front of a camera, or in the world.
enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas final : public host::Cloneable<Canvas> {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // The camera of a camera-space canvas (none: the main camera).
    host::Ref<host::Camera> worldCamera;

    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    // A nested canvas draws with its own order only when it overrides sorting; a root canvas always does.
    bool OverrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool override) { overrideSorting_ = override; }

    bool IsRootCanvas() const;
    Canvas* RootCanvas();
    // The order its subtree is drawn with: its own, or that of the canvas it draws inside.
    int EffectiveSortingOrder() const;
    // Sorts on its own (root, or nested with override): starts its own drawing batch.
    bool SortsOnItsOwn() const { return IsRootCanvas() || overrideSorting_; }
    float ScaleFactor() const;

    // A root canvas covers the screen: its rectangle is the screen size over the scale factor.
    void UpdateRootRect();

    // Lays out every canvas of the active scene now (sizes, layout groups), as a frame would before drawing.
    static void ForceUpdateCanvases();

protected:
    void OnEnable() override { UpdateRootRect(); }

private:
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
};

}  // namespace kelvo::platform::ui
