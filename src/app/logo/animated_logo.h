// Builds the animated logo's scene objects inside a given area: the containers, images, icons and reels
// of all six styles, the controller that runs the chosen one and the relief animator over their images.
#pragma once

#include "app/logo/logo_animation_controller.h"
#include "app/logo/logo_morph_animator.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/host/vector2.h"

namespace kelvo_ui {

struct AnimatedLogo {
    kelvo::platform::host::GameObject* root = nullptr;
    LogoAnimationController* controller = nullptr;
    LogoMorphAnimator* relief = nullptr;

    // A root named "AnimatedLogo" under parent, centred, of the given size, showing the style. The
    // controller and the animator wake when parent is (or becomes) active.
    static AnimatedLogo Build(kelvo::platform::host::Scene& scene, kelvo::platform::host::GameObject* parent,
                              kelvo::platform::host::Vector2 size, LogoAnimationType style);
};

}  // namespace kelvo_ui
