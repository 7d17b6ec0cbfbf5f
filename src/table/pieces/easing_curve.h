// The easing of the table's animations: a function of the share of the duration elapsed. Ease-in-out
// (3t^2 - 2t^3) by default; an empty curve means the plain ratio. The value is used unclamped, so a curve
// that overshoots carries a card past its target.
#pragma once

#include <functional>

#include "platform/host/animation_curve.h"

namespace kelvo_ui::GameTable {

using EasingCurve = std::function<float(float)>;

inline EasingCurve EaseInOutCurve() {
    return [](float t) { return kelvo::platform::host::AnimationCurve::EaseInOut().Evaluate(t); };
}

inline EasingCurve LinearCurve() {
    return [](float t) { return kelvo::platform::host::AnimationCurve::Linear().Evaluate(t); };
}

// The curve at the ratio, or the ratio itself without a curve.
inline float EvaluateCurve(const EasingCurve& curve, float ratio) { return curve ? curve(ratio) : ratio; }

}  // namespace kelvo_ui::GameTable
