// Fades and blocks a subtree: its alpha multiplies the alphas of the groups above it (unless it ignores
// them), and it can make the subtree's controls not interactable and its graphics not hit by taps.
#pragma once

#include "platform/host/component.h"

namespace kelvo::platform::ui {

class CanvasGroup final : public host::Cloneable<CanvasGroup> {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The product of the alphas of the enabled groups on the object and up its chain.
    static float AlphaOf(const host::GameObject& object);
    // Whether the chain lets taps hit, and controls react.
    static bool BlocksRaycastsOf(const host::GameObject& object);
    static bool InteractableOf(const host::GameObject& object);
};

}  // namespace kelvo::platform::ui
