// The logo's scene layout: every style's objects sized from the area, hidden until their style runs.
#include "app/logo/animated_logo.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/host/rect_transform.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"
#include "platform/ui/rect_mask_2d.h"

namespace kelvo_ui {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;

namespace {

host::GameObject* Child(host::Scene& scene, const std::string& name, host::GameObject* parent, host::Vector2 size) {
    host::GameObject* o = scene.CreateObject(name, parent);
    o->Transform().SetSizeDelta(size);
    return o;
}

// A container covering the whole area, hidden until its style starts.
host::GameObject* Container(host::Scene& scene, const std::string& name, host::GameObject* parent) {
    host::GameObject* o = scene.CreateObject(name, parent);
    o->Transform().SetAnchors({0, 0}, {1, 1});
    o->Transform().SetSizeDelta({0, 0});
    o->SetActive(false);
    return o;
}

ui::Image* LogoImage(host::Scene& scene, const std::string& name, host::GameObject* parent, host::Vector2 size) {
    auto* image = Child(scene, name, parent, size)->AddComponent<ui::Image>();
    image->SetPreserveAspect(true);
    image->SetRaycastTarget(false);
    return image;
}

}  // namespace

AnimatedLogo AnimatedLogo::Build(host::Scene& scene, host::GameObject* parent, host::Vector2 size, LogoAnimationType style) {
    AnimatedLogo logo;
    // Built inactive, so that the components wake with every reference already set.
    logo.root = Child(scene, "AnimatedLogo", parent, size);
    logo.root->SetActive(false);
    auto* c = logo.root->AddComponent<LogoAnimationController>();
    logo.controller = c;
    c->currentAnimation = style;
    const float side = std::min(size.x, size.y);

    c->cubeContainer = Container(scene, "CubeContainer", logo.root);
    c->cubeImage = LogoImage(scene, "CubeImage", c->cubeContainer.Get(), {size.x * 0.9f, side * 0.9f});

    c->flipContainer = Container(scene, "FlipContainer", logo.root);
    c->flipImage = LogoImage(scene, "FlipImage", c->flipContainer.Get(), {size.x * 0.95f, side * 0.9f});

    c->carouselContainer = Container(scene, "CarouselContainer", logo.root);
    c->orbitContainer = Container(scene, "OrbitContainer", logo.root);
    c->carouselOrbitRadius = size.x * 0.36f;
    for (float& r : c->orbitRadii) r *= side / 250.0f;  // the defaults suit an area of 250 units
    for (int i = 0; i < LogoAnimationController::SpriteCount; ++i) {
        ui::Image* icon = LogoImage(scene, "CarouselIcon_" + std::to_string(i), c->carouselContainer.Get(), {side * 0.3f, side * 0.3f});
        // Its own drawing order, so the ring's front icons cover its back ones.
        auto* order = icon->GetGameObject()->AddComponent<ui::Canvas>();
        order->SetOverrideSorting(true);
        c->carouselIcons.emplace_back(icon->Transform());
        ui::Image* orbiter = LogoImage(scene, "OrbitIcon_" + std::to_string(i), c->orbitContainer.Get(), {side * 0.26f, side * 0.26f});
        c->orbitIcons.emplace_back(orbiter->Transform());
    }

    // Three reels: each a window that clips a strip of the six symbols plus the first again, so the
    // strip's wrap from the last symbol to the first shows no gap.
    c->slotContainer = Container(scene, "SlotContainer", logo.root);
    const float symbol = side * 0.42f;
    c->slotIconHeight = symbol;
    c->slotSpinSpeed = symbol * 8;
    for (int r = 0; r < 3; ++r) {
        host::GameObject* window = Child(scene, "ReelWindow_" + std::to_string(r), c->slotContainer.Get(), {symbol, symbol});
        window->Transform().SetAnchoredPosition({(static_cast<float>(r) - 1) * symbol * 1.15f, 0});
        window->AddComponent<ui::RectMask2D>();
        host::GameObject* strip = Child(scene, "Reel_" + std::to_string(r), window, {symbol, symbol * 7});
        // Anchored at the window's top: offset k x symbol shows the symbol k.
        strip->Transform().SetAnchors({0.5f, 1}, {0.5f, 1});
        strip->Transform().SetPivot({0.5f, 1});
        for (int k = 0; k < 7; ++k) {
            ui::Image* cell = LogoImage(scene, "Symbol_" + std::to_string(k), strip, {symbol * 0.9f, symbol * 0.9f});
            cell->SetSprite(kelvo::platform::Resources::LoadSprite(
                std::string("Sprites/") + LogoAnimationController::AllSpriteNames[static_cast<size_t>(k % 6)]));
            cell->Transform()->SetAnchors({0.5f, 1}, {0.5f, 1});
            cell->Transform()->SetPivot({0.5f, 0.5f});
            cell->Transform()->SetAnchoredPosition({0, -symbol * (static_cast<float>(k) + 0.5f)});
        }
        c->reelContainers.emplace_back(&strip->Transform());
    }

    c->particleContainer = Container(scene, "ParticleContainer", logo.root);
    c->particleMainImage = LogoImage(scene, "ParticleMainImage", c->particleContainer.Get(), {size.x * 0.9f, side * 0.9f});
    host::GameObject* pool = Child(scene, "ParticlePool", c->particleContainer.Get(), {0, 0});
    c->particlePoolParent = &pool->Transform();
    c->particleScatterRadius = side * 0.75f;

    logo.relief = logo.root->AddComponent<LogoMorphAnimator>();
    logo.relief->targetMaterial =
        std::make_shared<ui::Material>(std::string(ui::Material::LogoReliefShader), "LogoRelief");
    logo.relief->animationMode = LogoMorphAnimator::MorphAnimationMode::LivingGold;

    logo.root->SetActive(true);
    return logo;
}

}  // namespace kelvo_ui
