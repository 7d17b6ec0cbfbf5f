// An easing curve from (0, 0) to (1, 1) that animations sample with the share of their duration elapsed.
#pragma once

namespace kelvo::platform::host {

class AnimationCurve {
public:
    enum class Shape { EaseInOut, Linear };

    // Ease-in-out by default: flat tangents at both ends, 3t^2 - 2t^3.
    constexpr AnimationCurve() = default;
    constexpr explicit AnimationCurve(Shape shape) : shape_(shape) {}
    static constexpr AnimationCurve EaseInOut() { return AnimationCurve(Shape::EaseInOut); }
    static constexpr AnimationCurve Linear() { return AnimationCurve(Shape::Linear); }

    // Outside 0..1 the curve holds its end values, as a clamped key-framed curve does.
    constexpr float Evaluate(float t) const {
        if (t <= 0) return 0;
        if (t >= 1) return 1;
        return shape_ == Shape::Linear ? t : t * t * (3 - 2 * t);
    }
    constexpr Shape GetShape() const { return shape_; }

private:
    Shape shape_ = Shape::EaseInOut;
};

}  // namespace kelvo::platform::host
