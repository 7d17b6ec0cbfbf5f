// The relief's routines and the search for the images that share the material copy.
#include "app/logo/logo_morph_animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/host/frame_clock.h"
#include "platform/host/game_object.h"

namespace kelvo_ui {

using kelvo::platform::Log;
using kelvo::platform::host::FrameClock;
using kelvo::platform::host::Ref;
using kelvo::platform::host::WaitForNextFrame;

namespace {
// Runs the relief as endless frame-by-frame routines that write two material floats. Awake gathers
// the images and gives them one shared material copy, so a single write reaches all of them.
// StartAnimation then picks a routine by mode, and one handle tracks it, so starting another first
// stops the one before. The routines compute values from elapsed frame time and pass them through
// SetExtrusion and SetLightAngle, which do nothing while there is no copy. Time and angle live
// inside each routine, so a restart begins the motion afresh.
constexpr float TwoPi = 2 * std::numbers::pi_v<float>;
float DeltaTime() { return FrameClock::Current().DeltaTime(); }

// Into 0..360 (360 itself wraps to 0).
float WrapDegrees(float angle) {
    // fmod leaves a value between -360 and 360 with the sign of the input, so negatives need one
    // more turn: -0.75 becomes 359.25.
    angle = std::fmod(angle, 360.0f);
    if (angle < 0) angle += 360;
    // A tiny negative angle plus 360 can round to exactly 360 in float, which this brings back to
    // 0.
    if (angle >= 360) angle -= 360;
    return angle;
}
}  // namespace

std::string ToString(LogoMorphAnimator::MorphAnimationMode mode) {
    using Mode = LogoMorphAnimator::MorphAnimationMode;
    switch (mode) {
        case Mode::BreathingSubtle: return "BreathingSubtle";
        case Mode::BreathingFull: return "BreathingFull";
        case Mode::WakeUp: return "WakeUp";
        case Mode::LightSweep: return "LightSweep";
        case Mode::LivingGold: return "LivingGold";
        case Mode::Static: return "Static";
    }
    // Reached only by a value outside the enum, such as one cast from an int: 9 gives "9".
    return std::to_string(static_cast<int>(mode));
}

int LogoMorphAnimator::ExtrusionId() {
    // Looked up once, on the first call, and kept for later frames.
    static const int id = Material::PropertyToID("_Extrusion");
    return id;
}

int LogoMorphAnimator::LightAngleId() {
    static const int id = Material::PropertyToID("_LightAngle");
    return id;
}

void LogoMorphAnimator::Awake() {
    // The images must be found first, because SetupMaterial makes no copy when the target list is
    // empty.
    FindImages();
    // Without the copy the animator would change nothing, so it is made as soon as the images are known.
    SetupMaterial();
}

void LogoMorphAnimator::OnEnable() {
    // A setup that ended early leaves the copy null, and then no routine is started.
    if (animateOnEnable && instanceMaterial_) StartAnimation();
}

void LogoMorphAnimator::OnDisable() { StopAnimation(); }

void LogoMorphAnimator::OnDestroy() {
    for (const auto& image : targetImages_) {
        // Only images still drawing with the copy are reset; one given another material since then
        // keeps it.
        if (image && image->GetMaterial() == instanceMaterial_) image->SetMaterial(nullptr);
    }
    instanceMaterial_.reset();
}

// Matches by case-sensitive substring, so an entry "logo_1" also excludes an object named
// "logo_10". Empty entries are skipped because an empty text is found in every name and would
// exclude all images.
bool LogoMorphAnimator::IsExcluded(const std::string& objectName) const {
    return std::any_of(excludedImageNames.begin(), excludedImageNames.end(), [&](const std::string& text) {
        return !text.empty() && objectName.find(text) != std::string::npos;
    });
}

void LogoMorphAnimator::FindImages() {
    targetImages_.clear();
    excludedImages_.clear();
    auto add = [this](Image* image) {
        auto& list = IsExcluded(image->GetGameObject()->Name()) ? excludedImages_ : targetImages_;
        list.emplace_back(image);
    };
    // The object's own image goes first in its list, and the loop below skips it so that it isn't
    // added twice.
    Image* own = GetComponent<Image>();
    if (own) add(own);
    for (Image* image : GetGameObject()->GetComponentsInChildren<Image>(true)) {
        if (image == own) continue;
        auto listed = [image](const std::vector<Ref<Image>>& list) {
            return std::any_of(list.begin(), list.end(), [image](const Ref<Image>& r) { return r.Get() == image; });
        };
        if (listed(targetImages_) || listed(excludedImages_)) continue;
        add(image);
    }
    Log::InfoFormat("LogoMorphAnimator: Found {0} images to animate, {1} excluded", static_cast<int>(targetImages_.size()),
                    static_cast<int>(excludedImages_.size()));
}

void LogoMorphAnimator::SetupMaterial() {
    if (!targetMaterial) {
        Log::Warning("LogoMorphAnimator on " + GetGameObject()->Name() + ": No targetMaterial assigned!");
        return;
    }
    if (targetImages_.empty()) {
        Log::Warning("LogoMorphAnimator on " + GetGameObject()->Name() + ": No Image components found!");
        return;
    }
    // Copying keeps the animated values out of targetMaterial, which other objects may share.
    instanceMaterial_ = std::make_shared<Material>(*targetMaterial);
    for (const auto& image : targetImages_) {
        if (image) image->SetMaterial(instanceMaterial_);
    }
    Log::InfoFormat("LogoMorphAnimator: Applied material to {0} images ({1} excluded)", static_cast<int>(targetImages_.size()),
                    static_cast<int>(excludedImages_.size()));
}

void LogoMorphAnimator::SetExtrusion(float value) {
    // Curves and sums may overshoot; the clamp holds whatever is written within -1..1.
    if (instanceMaterial_) instanceMaterial_->SetFloat(ExtrusionId(), std::clamp(value, -1.0f, 1.0f));
}

void LogoMorphAnimator::SetLightAngle(float angle) {
    // fmod keeps the sign of the angle: -30 stays -30, 400 becomes 40.
    if (instanceMaterial_) instanceMaterial_->SetFloat(LightAngleId(), std::fmod(angle, 360.0f));
}

void LogoMorphAnimator::StopAnimation() {
    if (activeAnimation_) StopRoutine(activeAnimation_);
    // The handle is cleared as well, since IsAnimating reads it.
    activeAnimation_ = {};
}

void LogoMorphAnimator::StartAnimation() {
    StopAnimation();
    Routine routine;
    switch (animationMode) {
        case MorphAnimationMode::BreathingSubtle: routine = BreathingRoutine(true); break;
        case MorphAnimationMode::BreathingFull: routine = BreathingRoutine(false); break;
        case MorphAnimationMode::WakeUp: routine = WakeUpRoutine(); break;
        case MorphAnimationMode::LightSweep: routine = LightSweepRoutine(); break;
        case MorphAnimationMode::LivingGold: routine = LivingGoldRoutine(); break;
        case MorphAnimationMode::Static: routine = StaticRoutine(); break;
        // An unknown mode ends here after the old routine was stopped, so nothing runs.
        default: return;
    }
    activeAnimation_ = StartRoutine(std::move(routine));
}

// Plays the wake-up without changing animationMode, so the next StartAnimation returns to the
// stored mode.
void LogoMorphAnimator::PlayWakeUp() {
    StopAnimation();
    activeAnimation_ = StartRoutine(WakeUpRoutine());
}

void LogoMorphAnimator::SetAnimationMode(MorphAnimationMode mode) {
    // Setting the current mode again doesn't restart it, and doesn't interrupt a wake-up begun by
    // PlayWakeUp.
    if (mode == animationMode) return;
    animationMode = mode;
    // On an inactive object the mode is only stored; OnEnable starts it later if animateOnEnable
    // is set.
    if (GetGameObject()->ActiveInHierarchy()) StartAnimation();
}

float LogoMorphAnimator::BreathingValue(float t, float low, float high) const {
    // Maps the sine from -1..1 to 0..1. With a 4 second cycle, t = 0 gives 0.5, t = 1 gives 1 and
    // t = 3 gives 0, so a breath starts midway and rises.
    const float u = (std::sin(TwoPi * t / breathingCycleDuration) + 1) / 2;
    const float c = std::clamp(breathingCurve.Evaluate(u), 0.0f, 1.0f);
    return low + (high - low) * c;
}

float LogoMorphAnimator::SweepSpeed() const { return 360.0f / lightSweepDuration; }

LogoMorphAnimator::Routine LogoMorphAnimator::BreathingRoutine(bool subtle) {
    const float span = breathingMax - breathingMin;
    // The subtle breath keeps to the middle 40 percent of the range: with -0.2..0.6 the span is
    // 0.8, giving 0.04..0.36.
    const float low = subtle ? breathingMin + 0.3f * span : breathingMin;
    const float high = subtle ? breathingMin + 0.7f * span : breathingMax;
    float t = 0;
    while (true) {
        SetExtrusion(BreathingValue(t, low, high));
        co_await WaitForNextFrame{};
        // Added after the wait, so it is the new frame's delta that counts.
        t += DeltaTime();
    }
}

LogoMorphAnimator::Routine LogoMorphAnimator::WakeUpRoutine() {
    SetExtrusion(wakeUpStart);
    co_await WaitForNextFrame{};
    float elapsed = 0;
    // A duration of zero skips the loop, so the division inside is never reached with it.
    while (elapsed < wakeUpRiseDuration) {
        const float c = std::clamp(wakeUpRiseCurve.Evaluate(elapsed / wakeUpRiseDuration), 0.0f, 1.0f);
        SetExtrusion(wakeUpStart + (wakeUpPeak - wakeUpStart) * c);
        co_await WaitForNextFrame{};
        elapsed += DeltaTime();
    }
    // The settle phase counts from zero again; time by which the rise overran its duration is
    // dropped.
    elapsed = 0;
    while (elapsed < wakeUpSettleDuration) {
        const float c = std::clamp(wakeUpSettleCurve.Evaluate(elapsed / wakeUpSettleDuration), 0.0f, 1.0f);
        SetExtrusion(wakeUpPeak + (wakeUpSettle - wakeUpPeak) * c);
        co_await WaitForNextFrame{};
        elapsed += DeltaTime();
    }
    // The loop ends before its fraction reaches 1, so the exact end value is written here.
    SetExtrusion(wakeUpSettle);
    float t = 0;
    while (true) {
        co_await WaitForNextFrame{};
        t += DeltaTime();
        // From then on it sways by 0.1 around the settled depth, 0.3..0.5 with the default 0.4.
        // The sine starts at 0, so there is no jump.
        SetExtrusion(wakeUpSettle + 0.1f * std::sin(TwoPi * t / breathingCycleDuration));
    }
}

LogoMorphAnimator::Routine LogoMorphAnimator::LightSweepRoutine() {
    float angle = staticLightAngle;
    const float base = (breathingMin + breathingMax) / 2;
    const float direction = lightSweepClockwise ? -1.0f : 1.0f;
    while (true) {
        SetLightAngle(angle);
        // Depth follows the light's distance from the 135 degree diagonal: no pulse at 135 and
        // 315, the full pulse at 45 and 225. With the defaults the extrusion moves between 0.2 and
        // 0.35.
        const float offset = (angle - 135.0f) * std::numbers::pi_v<float> / 180.0f;
        SetExtrusion(base + lightSweepDepthPulse * std::fabs(std::sin(offset)));
        co_await WaitForNextFrame{};
        // Wrapping each frame keeps the angle small, so float precision doesn't fade over a long
        // run.
        angle = WrapDegrees(angle + direction * SweepSpeed() * DeltaTime());
    }
}

LogoMorphAnimator::Routine LogoMorphAnimator::LivingGoldRoutine() {
    float angle = staticLightAngle;
    const float direction = lightSweepClockwise ? -1.0f : 1.0f;
    float t = 0;
    while (true) {
        SetExtrusion(BreathingValue(t, breathingMin, breathingMax));
        SetLightAngle(angle);
        co_await WaitForNextFrame{};
        const float dt = DeltaTime();
        t += dt;
        // Turns at half the sweep speed: with 8 seconds a turn that is 22.5 degrees a second, or
        // 16 seconds a turn.
        angle = WrapDegrees(angle + direction * SweepSpeed() / 2 * dt);
    }
}

// Writes both values once and finishes, so later changes to the static settings need another
// StartAnimation.
LogoMorphAnimator::Routine LogoMorphAnimator::StaticRoutine() {
    SetExtrusion(staticExtrusion);
    SetLightAngle(staticLightAngle);
    co_return;
}

}  // namespace kelvo_ui
