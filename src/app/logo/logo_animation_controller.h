// Animates the app's logo art (the four suit icons and the French and Arabic text logos) in one of six
// looping styles, each in a container of its own that the scene supplies. One routine runs at a time.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/host/animation_curve.h"
#include "platform/host/component.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "platform/host/vector2.h"
#include "platform/resources/sprite.h"
#include "platform/ui/image.h"

namespace kelvo_ui {

enum class LogoAnimationType {
    RotatingCube = 0,
    CardCarousel = 1,
    CardFlipShuffle = 2,
    FloatingOrbit = 3,
    SlotMachine = 4,
    MorphingParticles = 5,
};

std::string ToString(LogoAnimationType type);

class LogoAnimationController final : public kelvo::platform::host::Component {
public:
    using GameObject = kelvo::platform::host::GameObject;
    using RectTransform = kelvo::platform::host::RectTransform;
    using Image = kelvo::platform::ui::Image;
    using Curve = kelvo::platform::host::AnimationCurve;
    template <class T>
    using Ref = kelvo::platform::host::Ref<T>;

    static constexpr int SpriteCount = 6;
    static constexpr int TextLogoFrenchIndex = 4;
    static constexpr int TextLogoArabicIndex = 5;
    static const std::array<const char*, SpriteCount> AllSpriteNames;

    // Settings, as the scene sets them.
    LogoAnimationType currentAnimation = LogoAnimationType::RotatingCube;
    bool animationsEnabled = true;

    Ref<GameObject> cubeContainer;
    Ref<GameObject> carouselContainer;
    Ref<GameObject> flipContainer;
    Ref<GameObject> orbitContainer;
    Ref<GameObject> slotContainer;
    Ref<GameObject> particleContainer;

    Ref<Image> cubeImage;
    float cubeDisplayDuration = 2;
    float cubeFlipDuration = 0.4f;
    Curve cubeFlipCurve;

    std::vector<Ref<RectTransform>> carouselIcons;
    float carouselOrbitRadius = 100;
    float carouselIdleSpeed = 30;  // degrees a second
    float carouselDepthFactor = 0.4f;
    float carouselMinScale = 0.6f;
    float carouselMaxScale = 1.2f;

    Ref<Image> flipImage;
    float flipDisplayDuration = 1.5f;
    float flipDuration = 0.3f;
    Curve flipCurve;

    std::vector<Ref<RectTransform>> orbitIcons;
    std::vector<float> orbitRadii{80, 60, 70, 90, 75, 85};
    std::vector<float> orbitSpeeds{1.0f, 1.3f, 0.8f, 1.1f, 0.9f, 1.2f};  // radians a second
    std::vector<float> orbitPhases{0, 1.05f, 2.09f, 3.14f, 4.19f, 5.24f};
    std::vector<float> orbitBaseScales{1.0f, 0.9f, 0.85f, 0.95f, 0.88f, 0.92f};
    float orbitBreathingAmount = 0.05f;

    std::vector<Ref<RectTransform>> reelContainers;
    float slotIconHeight = 100;
    float slotSpinSpeed = 800;
    float slotIdleDuration = 2;
    float slotSpinDuration = 1.5f;
    float slotStopDuration = 0.3f;
    float slotStopDelay = 0.2f;
    Curve slotStopCurve;

    Ref<Image> particleMainImage;
    Ref<RectTransform> particlePoolParent;
    int particleCount = 30;
    float particleDisplayDuration = 2;
    float particleDissolveDuration = 0.5f;
    float particleScatterPause = 0.2f;
    float particleReformDuration = 0.5f;
    float particleScatterRadius = 150;
    Curve particleDissolveCurve;
    Curve particleReformCurve;

    LogoAnimationType CurrentAnimation() const { return currentAnimation; }
    // A different style is stored, and shown at once when the object is active and animations are on.
    void CurrentAnimation(LogoAnimationType type);

    // Where the random draws come from (a fresh seeded source when none is given).
    void SetRandom(std::shared_ptr<kelvo::platform::IRandom> random) { random_ = std::move(random); }

    // For the scene's tests and screenshots.
    const std::array<std::shared_ptr<const kelvo::platform::Sprite>, SpriteCount>& AllSprites() const { return allSprites_; }
    const std::vector<Ref<RectTransform>>& ParticlePool() const { return particlePool_; }
    bool IsAnimating() const { return static_cast<bool>(activeRoutine_); }
    // The index of the sprite the cube, the flip or the particles' main image shows (-1: none yet).
    int CurrentSpriteIndex() const { return currentIndex_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    using Routine = kelvo::platform::host::Routine;
    using Vector2 = kelvo::platform::host::Vector2;

    void LoadSprites();
    void StartCurrentAnimation();
    void StopCurrentAnimation();
    void DeactivateAllContainers();
    bool HasAnySprite() const;
    bool RequirementsMet();
    void CreateParticlePool();
    std::shared_ptr<const kelvo::platform::Sprite> SpriteAt(int index) const;

    Routine RotatingCubeRoutine();
    Routine CarouselRoutine();
    Routine FlipShuffleRoutine();
    Routine OrbitRoutine();
    Routine SlotMachineRoutine();
    Routine StopReel(size_t reel, float target);
    Routine ParticleRoutine();
    Routine Dissolve();
    Routine Reform();
    // One axis (0: x, 1: y) of the target's local scale from `from` to `to`.
    Routine ScaleAxis(Ref<RectTransform> target, int axis, float from, float to, float duration, Curve curve);

    int RandomInt(int minInclusive, int maxInclusive);
    float RandomFloat(float minInclusive, float maxInclusive);
    Vector2 RandomInsideDisc(float radius);

    std::array<std::shared_ptr<const kelvo::platform::Sprite>, SpriteCount> allSprites_{};
    kelvo::platform::host::RoutineHandle activeRoutine_;
    LogoAnimationType lastAnimation_ = LogoAnimationType::RotatingCube;
    std::vector<Ref<RectTransform>> particlePool_;
    bool poolCreated_ = false;
    std::vector<Vector2> particleVelocities_;
    std::vector<Vector2> particleStartPositions_;
    std::shared_ptr<kelvo::platform::IRandom> random_;
    int currentIndex_ = -1;
};

}  // namespace kelvo_ui
