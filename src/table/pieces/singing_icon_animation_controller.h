// Turns a newly sung suit icon's arrival in its bar into a short show: the icon appears at the bar's
// colour-selector point, swells, then flies into its place in the row while shrinking back, drawn above
// the rest of the interface. Any number of flights at once, one per icon.
#pragma once

#include <map>
#include <string>

#include "platform/host/component.h"
#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "table/pieces/easing_curve.h"

namespace kelvo_ui::GameTable {

class SingingIconAnimationController final : public kelvo::platform::host::Component {
public:
    using RectTransform = kelvo::platform::host::RectTransform;

    static constexpr float MinimumDuration = 0.01f;

    // Settings.
    bool animationsEnabled = true;
    float expansionDuration = 0.3f;
    float slideDuration = 0.4f;
    float expansionScaleMultiplier = 1.8f;
    EasingCurve expansionCurve = EaseInOutCurve();
    EasingCurve slideCurve = EaseInOutCurve();
    int animationSortingOrder = 200;
    // Parent of the icon in flight; none: the colour-selector point's parent.
    kelvo::platform::host::Ref<RectTransform> animationRoot;

    bool AnimationsEnabled() const { return animationsEnabled; }
    void AnimationsEnabled(bool enabled) { animationsEnabled = enabled; }
    int ActiveCount() const { return static_cast<int>(activeAnimations_.size()); }

    // The icon already stands in the bar's row (finalParent); the sound has played.
    void AnimateSingingIcon(RectTransform* iconTransform, RectTransform* colorSelectorTransform,
                            RectTransform* finalParent, float finalSize);
    // Stops every flight where it stands; none is finished.
    void CancelAll();

    // The id a flight is kept under: the icon rectangle's instance id as decimal text.
    static std::string AnimationId(const RectTransform& icon);

protected:
    void OnDisable() override { CancelAll(); }

private:
    kelvo::platform::host::Routine FlightRoutine(std::string id, kelvo::platform::host::Ref<RectTransform> icon,
                                                 kelvo::platform::host::Ref<RectTransform> selector,
                                                 kelvo::platform::host::Ref<RectTransform> finalParent,
                                                 float finalSize);

    std::map<std::string, kelvo::platform::host::RoutineHandle> activeAnimations_;
};

}  // namespace kelvo_ui::GameTable
