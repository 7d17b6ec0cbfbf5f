// Gives the logo art a living relief: drives "_Extrusion" and "_LightAngle" of a private copy of the logo
// material that the logo's images (this object and its children, minus the excluded ones) draw with.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/animation_curve.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"

namespace kelvo_ui {

// Holds the settings, the material copy and the single running routine of the relief. The images
// are sorted into targets and excluded ones once, in Awake, and the targets are handed the copy
// there. Enabling starts the chosen mode, disabling stops it, and destroying takes the copy off
// the images. Callers can switch modes or write the values directly, but a running routine
// overwrites direct writes to the values it drives on its next step.
class LogoMorphAnimator final : public kelvo::platform::host::Component {
public:
    enum class MorphAnimationMode {
        BreathingSubtle = 0,
        BreathingFull = 1,
        WakeUp = 2,
        LightSweep = 3,
        LivingGold = 4,
        Static = 5,
    };
    using Curve = kelvo::platform::host::AnimationCurve;
    using Image = kelvo::platform::ui::Image;
    using Material = kelvo::platform::ui::Material;

    // Settings, as the scene sets them.
    MorphAnimationMode animationMode = MorphAnimationMode::LivingGold;
    bool animateOnEnable = true;
    // Seconds for one breath; also the period of the sway that follows a wake-up. It is a divisor,
    // so it must not be zero.
    float breathingCycleDuration = 4;
    float breathingMin = -0.2f;
    float breathingMax = 0.6f;
    // Receives the sine as 0..1, and its result is clamped to 0..1, so a curve can't push past the
    // low or high end.
    Curve breathingCurve;
    float wakeUpStart = -0.8f;
    float wakeUpPeak = 1;
    float wakeUpSettle = 0.4f;
    float wakeUpRiseDuration = 1.2f;
    float wakeUpSettleDuration = 0.8f;
    Curve wakeUpRiseCurve;
    Curve wakeUpSettleCurve;
    // Seconds for a full turn in LightSweep; LivingGold takes twice as long. Must not be zero.
    float lightSweepDuration = 8;
    bool lightSweepClockwise = true;
    // Added on top of the midpoint of breathingMin and breathingMax, never subtracted.
    float lightSweepDepthPulse = 0.15f;
    float staticExtrusion = 0.3f;
    // In degrees; also the angle from which LightSweep and LivingGold set out.
    float staticLightAngle = 135;
    // Copied in Awake, so assigning another material later doesn't reach the images.
    std::shared_ptr<Material> targetMaterial;
    std::vector<std::string> excludedImageNames{"kelvo-banner-logo_1"};

    static int ExtrusionId();
    static int LightAngleId();

    void StartAnimation();
    void StopAnimation();
    void PlayWakeUp();
    void SetExtrusion(float value);
    void SetLightAngle(float angle);
    void SetAnimationMode(MorphAnimationMode mode);

    // What the wake found and made, for the scene's checks.
    const std::shared_ptr<Material>& InstanceMaterial() const { return instanceMaterial_; }
    const std::vector<kelvo::platform::host::Ref<Image>>& TargetImages() const { return targetImages_; }
    const std::vector<kelvo::platform::host::Ref<Image>>& ExcludedImages() const { return excludedImages_; }
    bool IsAnimating() const { return static_cast<bool>(activeAnimation_); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    using Routine = kelvo::platform::host::Routine;

    void FindImages();
    void SetupMaterial();
    bool IsExcluded(const std::string& objectName) const;
    float BreathingValue(float t, float low, float high) const;
    float SweepSpeed() const;

    Routine BreathingRoutine(bool subtle);
    Routine WakeUpRoutine();
    Routine LightSweepRoutine();
    Routine LivingGoldRoutine();
    Routine StaticRoutine();

    // Shared by the target images; null until Awake succeeds and again after OnDestroy.
    std::shared_ptr<Material> instanceMaterial_;
    kelvo::platform::host::RoutineHandle activeAnimation_;
    std::vector<kelvo::platform::host::Ref<Image>> targetImages_;
    std::vector<kelvo::platform::host::Ref<Image>> excludedImages_;
};

std::string ToString(LogoMorphAnimator::MorphAnimationMode mode);

}  // namespace kelvo_ui
