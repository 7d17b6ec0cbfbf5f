// The logo's six styles: loading the art, checking each style's scene objects, and the routines.
#include "app/logo/logo_animation_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/host/frame_clock.h"
#include "platform/host/scene.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui {

using kelvo::platform::Log;
using kelvo::platform::Resources;
using kelvo::platform::host::Color;
using kelvo::platform::host::FrameClock;
using kelvo::platform::host::Vector3;
using kelvo::platform::host::WaitForNextFrame;
using kelvo::platform::host::WaitForSeconds;

// The position in this table is the sprite index used throughout: LoadSprites fills allSprites_ in
// this order, AnimatedLogo::Build lays out the reel strips by it, and TextLogoFrenchIndex and
// TextLogoArabicIndex have to agree with it.
const std::array<const char*, LogoAnimationController::SpriteCount> LogoAnimationController::AllSpriteNames = {
    "BastosSmallEnhanced", "CopasSmallEnhanced", "EspadasSmallEnhanced",
    "OrosSmallEnhanced",   "Logo_text_french",   "Logo_text_arabic"};

// A value outside the enum comes out as its number.
std::string ToString(LogoAnimationType type) {
    switch (type) {
        case LogoAnimationType::RotatingCube: return "RotatingCube";
        case LogoAnimationType::CardCarousel: return "CardCarousel";
        case LogoAnimationType::CardFlipShuffle: return "CardFlipShuffle";
        case LogoAnimationType::FloatingOrbit: return "FloatingOrbit";
        case LogoAnimationType::SlotMachine: return "SlotMachine";
        case LogoAnimationType::MorphingParticles: return "MorphingParticles";
    }
    return std::to_string(static_cast<int>(type));
}

namespace {

// The carousel counts its angle in degrees, while std::sin and std::cos take radians.
constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;

float DeltaTime() { return FrameClock::Current().DeltaTime(); }

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
int RoundHalfToEven(float value) {
    float floor = std::floor(value);
    float fraction = value - floor;
    int result = static_cast<int>(floor);
    // The test is != 0 and not == 1 because the remainder of a negative odd number is -1 in C++:
    // -2.5 has the floor -3 and the fraction 0.5, so it goes up to -2.
    if (fraction > 0.5f || (fraction == 0.5f && result % 2 != 0)) ++result;
    return result;
}

// Changes the opacity alone, so a particle keeps the tint that Dissolve gave it.
void SetAlpha(kelvo::platform::ui::Image& image, float alpha) { image.SetColor(image.GetColor().WithAlpha(alpha)); }

}  // namespace

// Switches at once when the object is active and animations are enabled. On an inactive object the
// choice is only stored, and OnEnable starts it. Asking for the present style returns early, so
// the running routine is not thrown back to its beginning.
void LogoAnimationController::CurrentAnimation(LogoAnimationType type) {
    if (type == currentAnimation) return;
    currentAnimation = type;
    if (GetGameObject()->ActiveInHierarchy() && animationsEnabled) {
        StopCurrentAnimation();
        StartCurrentAnimation();
    }
}

// The sprites have to be in before the first start, since StartCurrentAnimation gives up when none
// is loaded.
void LogoAnimationController::Awake() { LoadSprites(); }

void LogoAnimationController::OnEnable() {
    if (animationsEnabled) StartCurrentAnimation();
}

// Catches changes written straight to the currentAnimation field. The setter needs no help from
// here: the start it makes brings lastAnimation_ level with currentAnimation.
void LogoAnimationController::Update() {
    if (currentAnimation != lastAnimation_) {
        StopCurrentAnimation();
        StartCurrentAnimation();
    }
}

// Nothing is kept for resuming; a later OnEnable begins the style's routine from its first step.
void LogoAnimationController::OnDisable() { StopCurrentAnimation(); }

// Tries each name as a single sprite and then as a sliced sheet, of which the first piece is used.
// A name found in neither form leaves a null at its index and a warning in the log, and the rest
// still load.
void LogoAnimationController::LoadSprites() {
    for (int i = 0; i < SpriteCount; ++i) {
        const std::string name = AllSpriteNames[static_cast<size_t>(i)];
        const std::string path = "Sprites/" + name;
        if (auto sprite = Resources::LoadSprite(path)) {
            Log::InfoFormat("LogoAnimationController: Loaded sprite [{0}] = {1} ({2}x{3})", i, sprite->Name(),
                            sprite->PixelWidth(), sprite->PixelHeight());
            // The move comes last because the log line above still reads the sprite.
            allSprites_[static_cast<size_t>(i)] = std::move(sprite);
            continue;
        }
        auto sheet = Resources::LoadSpriteSheet(path);
        if (!sheet.empty() && sheet.front()) {
            const auto& first = sheet.front();
            Log::InfoFormat("LogoAnimationController: Loaded sliced sprite [{0}] = {1} using first sub-sprite '{2}' ({3}x{4})", i,
                            name, first->Name(), first->PixelWidth(), first->PixelHeight());
            allSprites_[static_cast<size_t>(i)] = first;
            continue;
        }
        Log::Warning("LogoAnimationController: Could not load sprite 'Sprites/" + name +
                     "' (not found as single or sliced sprite)");
    }
}

// One loaded sprite is enough to run. An index whose art is missing then gives null from SpriteAt.
bool LogoAnimationController::HasAnySprite() const {
    return std::any_of(allSprites_.begin(), allSprites_.end(), [](const auto& s) { return s != nullptr; });
}

// An index out of range gives null instead of reading past the array.
std::shared_ptr<const kelvo::platform::Sprite> LogoAnimationController::SpriteAt(int index) const {
    if (index < 0 || index >= SpriteCount) return nullptr;
    return allSprites_[static_cast<size_t>(index)];
}

// Goes through the members by pointer and skips those that are not set, so a scene with only some
// of the styles built is accepted.
void LogoAnimationController::DeactivateAllContainers() {
    for (auto* container : {&cubeContainer, &carouselContainer, &flipContainer, &orbitContainer, &slotContainer,
                            &particleContainer}) {
        if (*container) (*container)->SetActive(false);
    }
}

// Stops the routine before hiding the containers, and clears the handle so that a later call does
// not stop the same routine again. Calling it with nothing running only hides the containers.
void LogoAnimationController::StopCurrentAnimation() {
    if (activeRoutine_) StopRoutine(activeRoutine_);
    activeRoutine_ = {};
    DeactivateAllContainers();
}

// Tells whether the scene holds what the current style's routine relies on, and logs what is
// missing otherwise. StartCurrentAnimation must ask before it creates a routine, because some
// routines index their lists without testing the size.
bool LogoAnimationController::RequirementsMet() {
    auto count = [](const std::vector<Ref<RectTransform>>& list) { return static_cast<int>(list.size()); };
    switch (currentAnimation) {
        case LogoAnimationType::RotatingCube:
            if (cubeContainer && cubeImage) return true;
            Log::WarningFormat("LogoAnimationController: RotatingCube requires cubeContainer ({0}) and cubeImage ({1})",
                               static_cast<bool>(cubeContainer), static_cast<bool>(cubeImage));
            return false;
        case LogoAnimationType::CardCarousel:
            // The routine reads entries 0 to SpriteCount - 1, so the list has to be that long. The
            // entries themselves may be unset, and the routine skips those.
            if (carouselContainer && count(carouselIcons) >= SpriteCount) return true;
            Log::WarningFormat("LogoAnimationController: CardCarousel requires carouselContainer ({0}) and {1} carouselIcons ({2})",
                               static_cast<bool>(carouselContainer), SpriteCount, count(carouselIcons));
            return false;
        case LogoAnimationType::CardFlipShuffle:
            if (flipContainer && flipImage) return true;
            Log::WarningFormat("LogoAnimationController: CardFlipShuffle requires flipContainer ({0}) and flipImage ({1})",
                               static_cast<bool>(flipContainer), static_cast<bool>(flipImage));
            return false;
        case LogoAnimationType::FloatingOrbit:
            if (orbitContainer && count(orbitIcons) >= SpriteCount) return true;
            Log::WarningFormat("LogoAnimationController: FloatingOrbit requires orbitContainer ({0}) and {1} orbitIcons ({2})",
                               static_cast<bool>(orbitContainer), SpriteCount, count(orbitIcons));
            return false;
        case LogoAnimationType::SlotMachine:
            if (!slotContainer || reelContainers.empty()) {
                Log::WarningFormat("LogoAnimationController: SlotMachine requires slotContainer ({0}) and reelContainers ({1})",
                                   static_cast<bool>(slotContainer), count(reelContainers));
                return false;
            }
            // The wrap and the stop work in whole turns of the strip: a strip without height never ends.
            if (slotIconHeight <= 0) {
                Log::WarningFormat("LogoAnimationController: SlotMachine requires a slotIconHeight above 0 ({0})", slotIconHeight);
                return false;
            }
            return true;
        case LogoAnimationType::MorphingParticles:
            // The particle pool is not required: without it Dissolve and Reform return at once and
            // the image simply changes between pauses.
            if (particleContainer && particleMainImage) return true;
            Log::WarningFormat("LogoAnimationController: MorphingParticles requires particleContainer ({0}) and particleMainImage ({1})",
                               static_cast<bool>(particleContainer), static_cast<bool>(particleMainImage));
            return false;
    }
    // Reached only by a value outside the enum, which then starts nothing.
    return false;
}

// Stops whatever runs, hides all styles, and starts the current one if there is art and its scene
// objects are present. When a condition fails, the logo stays hidden.
void LogoAnimationController::StartCurrentAnimation() {
    if (activeRoutine_) StopRoutine(activeRoutine_);
    activeRoutine_ = {};
    // Set before the early returns below, so that a style that cannot start is tried once.
    // Otherwise Update would see a difference on every frame, try again and log the warning each
    // time.
    lastAnimation_ = currentAnimation;
    DeactivateAllContainers();
    if (!HasAnySprite()) {
        Log::Warning("LogoAnimationController: No sprites loaded");
        return;
    }
    if (!RequirementsMet()) return;
    Ref<GameObject> container;
    Routine routine;
    switch (currentAnimation) {
        case LogoAnimationType::RotatingCube:
            container = cubeContainer;
            routine = RotatingCubeRoutine();
            break;
        case LogoAnimationType::CardCarousel:
            container = carouselContainer;
            routine = CarouselRoutine();
            break;
        case LogoAnimationType::CardFlipShuffle:
            container = flipContainer;
            routine = FlipShuffleRoutine();
            break;
        case LogoAnimationType::FloatingOrbit:
            container = orbitContainer;
            routine = OrbitRoutine();
            break;
        case LogoAnimationType::SlotMachine:
            container = slotContainer;
            routine = SlotMachineRoutine();
            break;
        case LogoAnimationType::MorphingParticles:
            // The pool has to be filled before the routine reaches Dissolve, which does nothing
            // with an empty pool.
            CreateParticlePool();
            container = particleContainer;
            routine = ParticleRoutine();
            break;
    }
    // The container is certain to be set here, because RequirementsMet has tested the one that
    // belongs to this style.
    container->SetActive(true);
    activeRoutine_ = StartRoutine(std::move(routine));
}

// Fills the pool once and keeps it for later starts, so a change of particleCount afterwards has
// no effect. Without a parent it returns before setting the flag, and a later start can still
// create the pool.
void LogoAnimationController::CreateParticlePool() {
    if (poolCreated_ || !particlePoolParent) return;
    poolCreated_ = true;
    GameObject* parent = particlePoolParent->GetGameObject();
    for (int i = 0; i < particleCount; ++i) {
        GameObject* particle = GetScene().CreateObject("Particle_" + std::to_string(i), parent);
        particle->Transform().SetSizeDelta({8, 8});
        auto* image = particle->AddComponent<Image>();
        image->SetColor(KelvoColorPalette::Text::White);
        image->SetRaycastTarget(false);
        // Kept hidden until Dissolve places and shows them.
        particle->SetActive(false);
        // The three lists grow together: index i in each stands for the same particle, and
        // Dissolve and Reform depend on their equal length.
        particlePool_.emplace_back(&particle->Transform());
        particleVelocities_.emplace_back();
        particleStartPositions_.emplace_back();
    }
}

// Both ends can come out: the upper bound of Next is exclusive, hence the + 1. The generator is
// created and seeded on first use and shared with RandomFloat.
int LogoAnimationController::RandomInt(int minInclusive, int maxInclusive) {
    if (!random_) random_ = std::make_shared<kelvo::platform::Random>(kelvo::platform::RandomSeeds::Next());
    return random_->Next(minInclusive, maxInclusive + 1);
}

// Stretches a unit value from 0 to 1 over the range: a unit of 0.5 between 0.8 and 1 gives 0.9.
// The shift by 11 leaves 53 of the 64 bits, as many as a double holds exactly.
float LogoAnimationController::RandomFloat(float minInclusive, float maxInclusive) {
    if (!random_) random_ = std::make_shared<kelvo::platform::Random>(kelvo::platform::RandomSeeds::Next());
    // 53 random bits over 2^53 - 1, so both ends can come out.
    const double unit = static_cast<double>(random_->NextUInt64() >> 11) / 9007199254740991.0;
    return minInclusive + static_cast<float>(unit) * (maxInclusive - minInclusive);
}

LogoAnimationController::Vector2 LogoAnimationController::RandomInsideDisc(float radius) {
    // Uniform over the area: the distance goes with the square root.
    const float angle = RandomFloat(0, 2 * std::numbers::pi_v<float>);
    // Half the radius encloses a quarter of the area, so a quarter of the points should fall
    // there: a random 0.25 has the root 0.5 and lands at half the radius. Without the root the
    // points would crowd around the centre.
    const float distance = radius * std::sqrt(RandomFloat(0, 1));
    return {distance * std::cos(angle), distance * std::sin(angle)};
}

// Moves one axis of the scale, x for 0 and y otherwise, from one value to another along the curve,
// one step per frame. The parameters are taken by value because they have to outlive the caller's
// expression while the routine is suspended. A duration of 0 skips the loop, and with it the
// division, and goes straight to the end value.
LogoAnimationController::Routine LogoAnimationController::ScaleAxis(Ref<RectTransform> target, int axis, float from,
                                                                    float to, float duration, Curve curve) {
    auto set = [&](float value) {
        // Tested on each step, since the target may disappear between two frames.
        if (!target) return;
        Vector3 scale = target->LocalScale();
        (axis == 0 ? scale.x : scale.y) = value;
        target->SetLocalScale(scale);
    };
    float elapsed = 0;
    while (elapsed < duration) {
        set(from + (to - from) * curve.Evaluate(elapsed / duration));
        co_await WaitForNextFrame{};
        // Added after the wait, so it counts the time of the frame that has just begun. The last
        // step can fall short of the duration, which is why the end value is set once more after
        // the loop.
        elapsed += DeltaTime();
    }
    set(to);
}

// Shows a picture, narrows it to nothing, changes the sprite and widens it again. It loops until
// StopCurrentAnimation ends it.
LogoAnimationController::Routine LogoAnimationController::RotatingCubeRoutine() {
    int current = 0;
    currentIndex_ = current;
    if (cubeImage) cubeImage->SetSprite(SpriteAt(current));
    while (true) {
        co_await WaitForSeconds{cubeDisplayDuration};
        // A step of 1 to 5 among six sprites cannot come back to the same one. From 4, a step of 3
        // gives 7 % 6 = 1.
        const int next = (current + RandomInt(1, 5)) % SpriteCount;
        Ref<RectTransform> rect = cubeImage ? cubeImage->Transform() : nullptr;
        co_await ScaleAxis(rect, 0, 1, 0, cubeFlipDuration / 2, cubeFlipCurve);
        // The sprite changes while the width is 0, so the exchange itself is not seen.
        if (cubeImage) cubeImage->SetSprite(SpriteAt(next));
        current = next;
        currentIndex_ = current;
        co_await ScaleAxis(rect, 0, 0, 1, cubeFlipDuration / 2, cubeFlipCurve);
    }
}

// The same turn as the cube's but over the height (axis 1), and it alternates between the two text
// logos only.
LogoAnimationController::Routine LogoAnimationController::FlipShuffleRoutine() {
    int current = TextLogoFrenchIndex;
    currentIndex_ = current;
    if (flipImage) flipImage->SetSprite(SpriteAt(current));
    while (true) {
        co_await WaitForSeconds{flipDisplayDuration};
        const int next = current == TextLogoFrenchIndex ? TextLogoArabicIndex : TextLogoFrenchIndex;
        Ref<RectTransform> rect = flipImage ? flipImage->Transform() : nullptr;
        co_await ScaleAxis(rect, 1, 1, 0, flipDuration / 2, flipCurve);
        if (flipImage) flipImage->SetSprite(SpriteAt(next));
        current = next;
        currentIndex_ = current;
        co_await ScaleAxis(rect, 1, 0, 1, flipDuration / 2, flipCurve);
    }
}

// Places the icons on a flattened ring and turns it a little each frame. The cosine of an icon's
// angle serves as its depth, which sets both its size and its drawing order.
LogoAnimationController::Routine LogoAnimationController::CarouselRoutine() {
    for (int i = 0; i < SpriteCount; ++i) {
        if (const auto& icon = carouselIcons[static_cast<size_t>(i)]) {
            if (auto* image = icon->GetComponent<Image>()) image->SetSprite(SpriteAt(i));
        }
    }
    float angle = 0;
    while (true) {
        for (int i = 0; i < SpriteCount; ++i) {
            const auto& icon = carouselIcons[static_cast<size_t>(i)];
            if (!icon) continue;
            // Six icons 60 degrees apart fill the circle. At angle 0 the first icon is the front
            // one and the fourth, at 180 degrees, is at the back.
            const float radians = (angle + 60.0f * static_cast<float>(i)) * DegreesToRadians;
            icon->SetAnchoredPosition({carouselOrbitRadius * std::sin(radians),
                                       carouselDepthFactor * carouselOrbitRadius * std::cos(radians)});
            // Maps the cosine from -1..1 to 0..1: the front gives 1, the back 0 and the sides 0.5.
            // The clamp absorbs rounding at the ends.
            const float depth = std::clamp((std::cos(radians) + 1) / 2, 0.0f, 1.0f);
            const float scale = carouselMinScale + depth * (carouselMaxScale - carouselMinScale);
            icon->SetLocalScale({scale, scale, scale});
            if (auto* canvas = icon->GetComponent<kelvo::platform::ui::Canvas>()) {
                // Gives an order from 0 at the back to 10 at the front, with 5 at the sides. It
                // works through the canvas that AnimatedLogo::Build adds to each icon; an icon
                // without one is still moved and scaled.
                canvas->SetSortingOrder(RoundHalfToEven(depth * 10));
            }
        }
        co_await WaitForNextFrame{};
        angle += carouselIdleSpeed * DeltaTime();
        // Keeps the angle small, so that the float does not lose precision over a long run. One
        // subtraction is enough as long as a frame turns the ring by less than 360 degrees.
        if (angle >= 360) angle -= 360;
    }
}

// Lets each icon drift on its own path. All of them are computed from one running time t and not
// from their last position, so errors do not add up.
LogoAnimationController::Routine LogoAnimationController::OrbitRoutine() {
    for (int i = 0; i < SpriteCount; ++i) {
        if (const auto& icon = orbitIcons[static_cast<size_t>(i)]) {
            if (auto* image = icon->GetComponent<Image>()) image->SetSprite(SpriteAt(i));
        }
    }
    // The tables may be shorter than the number of icons; an icon beyond the end takes the
    // fallback. For i = 2 these are a phase of 2π/3, a speed of 1.2, a radius of 80 and a scale of
    // 0.9.
    auto entry = [](const std::vector<float>& table, int i, float fallback) {
        return static_cast<size_t>(i) < table.size() ? table[static_cast<size_t>(i)] : fallback;
    };
    float t = 0;
    while (true) {
        for (int i = 0; i < SpriteCount; ++i) {
            const auto& icon = orbitIcons[static_cast<size_t>(i)];
            if (!icon) continue;
            const float fi = static_cast<float>(i);
            const float p = entry(orbitPhases, i, fi * std::numbers::pi_v<float> / 3);
            const float s = entry(orbitSpeeds, i, 1 + 0.1f * fi);
            const float r = entry(orbitRadii, i, 60 + 10 * fi);
            const float b = entry(orbitBaseScales, i, 0.8f + 0.05f * fi);
            // The vertical swing runs at 0.7 of the horizontal speed, so the path is not a plain
            // ellipse: it closes only after ten swings sideways and seven up and down. Its height
            // is 0.6 of its width.
            icon->SetAnchoredPosition({r * std::sin(p + s * t), 0.6f * r * std::cos(p + 0.7f * s * t)});
            // The size swings around the base scale once in about 3.14 seconds, shifted by the
            // icon's phase. A base of 0.8 and an amount of 0.1 give 0.72 to 0.88.
            const float scale = b * (1 + orbitBreathingAmount * std::sin(p + 2 * t));
            icon->SetLocalScale({scale, scale, scale});
        }
        co_await WaitForNextFrame{};
        t += DeltaTime();
    }
}

// Repeats idle, spin and stop. An offset is the strip's vertical position, and one turn is
// SpriteCount symbols: with a height of 50 a turn is 300, and offset 100 shows symbol 2.
LogoAnimationController::Routine LogoAnimationController::SlotMachineRoutine() {
    const float total = SpriteCount * slotIconHeight;
    // Brings an offset back below one turn, 310 to 10 when a turn is 300. The jump is not seen
    // because the strip repeats its first symbol at the end.
    auto wrap = [total](float offset) {
        while (offset >= total) offset -= total;
        return offset;
    };
    while (true) {
        co_await WaitForSeconds{slotIdleDuration};
        std::vector<float> targets;
        std::vector<float> offsets;
        for (const auto& reel : reelContainers) {
            // The targets are drawn before the spin, as whole multiples of the symbol height, so
            // that a reel comes to rest on a symbol and not between two.
            targets.push_back(slotIconHeight * static_cast<float>(RandomInt(0, SpriteCount - 1)));
            // Starts from where the reel rests, so the spin goes on without a jump. A missing reel
            // still gets an entry, which keeps the indexes of offsets and targets in line with the
            // reels.
            offsets.push_back(reel ? reel->AnchoredPosition().y : 0.0f);
        }
        float elapsed = 0;
        while (elapsed < slotSpinDuration) {
            const float dt = DeltaTime();
            elapsed += dt;
            for (size_t r = 0; r < reelContainers.size(); ++r) {
                offsets[r] = wrap(offsets[r] + slotSpinSpeed * dt);
                if (const auto& reel = reelContainers[r]) reel->SetAnchoredPosition({reel->AnchoredPosition().x, offsets[r]});
            }
            co_await WaitForNextFrame{};
        }
        // The reels come to rest one after another, in the order of the list, with a pause between
        // them but none after the last.
        for (size_t r = 0; r < reelContainers.size(); ++r) {
            co_await StopReel(r, targets[r]);
            if (r + 1 < reelContainers.size()) co_await WaitForSeconds{slotStopDelay};
        }
    }
}

// Slows one reel down along the curve until it rests on the target offset.
LogoAnimationController::Routine LogoAnimationController::StopReel(size_t index, float target) {
    const float total = SpriteCount * slotIconHeight;
    // Held as a copy of the reference, so that nothing points into the vector while the routine
    // waits.
    Ref<RectTransform> reel = reelContainers[index];
    if (!reel) co_return;
    const float start = reel->AnchoredPosition().y;
    // With a turn of 300, a start of 250 and a target of 100, the end is 700: the reel travels
    // 450, and 700 less two turns is 100. The start lies below one turn, so the way is longer than
    // one turn even for target 0.
    const float end = target + 2 * total;  // two more full turns before it rests
    float elapsed = 0;
    while (elapsed < slotStopDuration) {
        if (!reel) co_return;
        float offset = start + (end - start) * slotStopCurve.Evaluate(elapsed / slotStopDuration);
        while (offset >= total) offset -= total;
        reel->SetAnchoredPosition({reel->AnchoredPosition().x, offset});
        co_await WaitForNextFrame{};
        elapsed += DeltaTime();
    }
    // Lands exactly on the target, since the last frame of the loop usually stops a little before
    // the end of the curve.
    if (reel) reel->SetAnchoredPosition({reel->AnchoredPosition().x, target});
}

// Shows a picture, breaks it into particles, pauses, and lets the particles gather into the next
// one. Dissolve and Reform have to alternate, because Reform starts from where Dissolve left the
// particles.
LogoAnimationController::Routine LogoAnimationController::ParticleRoutine() {
    int current = 0;
    currentIndex_ = current;
    if (particleMainImage) {
        particleMainImage->SetSprite(SpriteAt(current));
        // An earlier run may have been stopped in the middle of a Dissolve, which would leave the
        // image partly or wholly transparent.
        particleMainImage->SetColor(KelvoColorPalette::Text::White);
    }
    co_await WaitForSeconds{particleDisplayDuration};
    while (true) {
        const int next = (current + RandomInt(1, 5)) % SpriteCount;
        co_await Dissolve();
        co_await WaitForSeconds{particleScatterPause};
        // With particles in the pool, Dissolve has left the image at alpha 0, so the new sprite
        // goes in unseen and Reform fades it in.
        if (particleMainImage) particleMainImage->SetSprite(SpriteAt(next));
        current = next;
        currentIndex_ = current;
        co_await Reform();
        co_await WaitForSeconds{particleDisplayDuration};
    }
}

// Fades the image out while the particles fade in and fly outwards. All random values are drawn
// once before the loop, so each particle follows a straight line. Without particles it leaves the
// image visible.
LogoAnimationController::Routine LogoAnimationController::Dissolve() {
    if (particlePool_.empty() || !particleMainImage) co_return;
    const Vector2 size = particleMainImage->Transform()->RectSize();
    const float radius = std::min(size.x, size.y) / 2;
    for (size_t i = 0; i < particlePool_.size(); ++i) {
        // Within 0.8 of half the shorter side, so the particles start inside the picture.
        const Vector2 start = RandomInsideDisc(0.8f * radius);
        const float length = start.Magnitude();
        // A particle exactly at the centre has no direction, and the test avoids dividing by 0.
        const Vector2 direction = length > 0 ? start / length : Vector2{};
        particleStartPositions_[i] = start;
        // Used as the whole way and not as a speed per second, since the loop multiplies it by the
        // curve's 0 to 1. With a scatter radius of 100 it is 50 to 100 outwards plus up to 30 in
        // any direction, so 20 to 130 in all.
        particleVelocities_[i] =
            direction * (RandomFloat(0.5f, 1) * particleScatterRadius) + RandomInsideDisc(0.3f * particleScatterRadius);
        const Color warm{RandomFloat(0.8f, 1), RandomFloat(0.6f, 1), RandomFloat(0.4f, 1), 1};
        if (const auto& particle = particlePool_[i]) {
            particle->SetAnchoredPosition(start);
            // Made transparent before it is shown, so that it does not flash up at full strength.
            if (auto* image = particle->GetComponent<Image>()) image->SetColor(warm.WithAlpha(0));
            particle->GetGameObject()->SetActive(true);
        }
    }
    float elapsed = 0;
    while (elapsed < particleDissolveDuration) {
        const float t = particleDissolveCurve.Evaluate(elapsed / particleDissolveDuration);
        if (particleMainImage) SetAlpha(*particleMainImage, 1 - t);
        for (size_t i = 0; i < particlePool_.size(); ++i) {
            const auto& particle = particlePool_[i];
            if (!particle) continue;
            particle->SetAnchoredPosition(particleStartPositions_[i] + particleVelocities_[i] * t);
            if (auto* image = particle->GetComponent<Image>()) SetAlpha(*image, t);
        }
        co_await WaitForNextFrame{};
        elapsed += DeltaTime();
    }
    // Hides the image fully, as the last step of the loop may have stopped short of it. The
    // particles stay where that step put them.
    if (particleMainImage) SetAlpha(*particleMainImage, 0);
}

// The reverse of Dissolve: the particles glide to new random places inside the picture and fade
// out while the image fades in.
LogoAnimationController::Routine LogoAnimationController::Reform() {
    if (particlePool_.empty() || !particleMainImage) co_return;
    const Vector2 size = particleMainImage->Transform()->RectSize();
    const float radius = std::min(size.x, size.y) / 2;
    std::vector<Vector2> targets(particlePool_.size());
    for (size_t i = 0; i < particlePool_.size(); ++i) {
        // Reads the real positions, because Dissolve may not have reached its computed end points;
        // starting from those would make the particles jump. This overwrites the start positions
        // that Dissolve stored, which it no longer needs.
        if (const auto& particle = particlePool_[i]) particleStartPositions_[i] = particle->AnchoredPosition();
        targets[i] = RandomInsideDisc(0.8f * radius);
    }
    const Color white = KelvoColorPalette::Text::White;
    float elapsed = 0;
    while (elapsed < particleReformDuration) {
        const float t = particleReformCurve.Evaluate(elapsed / particleReformDuration);
        if (particleMainImage) particleMainImage->SetColor(white.WithAlpha(t));
        for (size_t i = 0; i < particlePool_.size(); ++i) {
            const auto& particle = particlePool_[i];
            if (!particle) continue;
            // Unclamped, so a curve that rises above 1 carries the particles past their targets
            // and back.
            particle->SetAnchoredPosition(Vector2::LerpUnclamped(particleStartPositions_[i], targets[i], t));
            if (auto* image = particle->GetComponent<Image>()) SetAlpha(*image, 1 - t);
        }
        co_await WaitForNextFrame{};
        elapsed += DeltaTime();
    }
    // Switched off until the next Dissolve places them afresh.
    for (const auto& particle : particlePool_) {
        if (particle) particle->GetGameObject()->SetActive(false);
    }
    // Restores full opacity, which the last step of the loop may have missed.
    if (particleMainImage) particleMainImage->SetColor(white);
}

}  // namespace kelvo_ui
