// Quaternion arithmetic.
#include "platform/host/quaternion.h"

#include <algorithm>
#include <numbers>

namespace kelvo::platform::host {

namespace {
// Builds rotations from an axis and angle or from Euler degrees, converts them back, applies them
// to vectors and blends between them. Angles enter and leave in degrees, while the trigonometry
// works in radians, with half angles inside the quaternion. Since q and -q are the same rotation,
// the blends negate the second input when the dot product is negative, which keeps them on the
// shorter arc.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative such as -0.000001 rounds to exactly 360 in float; this folds
    // it to 0 and keeps the result below 360.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    float len = axis.Magnitude();
    // A zero axis has no direction and would divide by zero.
    if (len <= 0) return Identity();
    axis = axis / len;
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    // Applied to a vector: z first, then x, then y.
    return AngleAxis(yDegrees, {0, 1, 0}) * AngleAxis(xDegrees, {1, 0, 0}) * AngleAxis(zDegrees, {0, 0, 1});
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler() above (Y * X * Z order).
    float sinX = 2.0f * (w * x - y * z);
    // Rounding can push the value just past 1, where asin returns NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex = std::asin(sinX);
    float ey, ez;
    if (std::fabs(sinX) < 0.9999f) {
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        // With x near 90 or -90 degrees, y and z turn about the same line and cannot be told
        // apart, so z is set to 0 and y takes the combined turn: Euler(90, 30, 10) reads back as
        // about (90, 20, 0).
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0;
    }
    return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 q{x, y, z};
    // Two cross products give the same result as q * v * inverse(q), provided the quaternion has
    // unit length.
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
}

Quaternion Quaternion::Inverse() const {
    float n = Dot(*this, *this);
    if (n <= 0) return Identity();
    // Dividing by the squared length also inverts a non-unit quaternion: w = 2 alone gives 2 / 4 =
    // 0.5.
    return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::Normalized() const {
    float n = std::sqrt(Dot(*this, *this));
    if (n <= 1e-12f) return Identity();
    return {x / n, y / n, z / n, w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    // Close to 1, acos magnifies rounding error, so rotations less than about 0.16 degrees apart
    // read as 0.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRadToDeg;
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion target = Dot(a, b) < 0 ? Quaternion{-b.x, -b.y, -b.z, -b.w} : b;
    return Quaternion{a.x + (target.x - a.x) * t, a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t,
                      a.w + (target.w - a.w) * t}
        .Normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Quaternion target = b;
    float d = Dot(a, b);
    if (d < 0) {
        d = -d;
        target = {-b.x, -b.y, -b.z, -b.w};
    }
    // For a small angle the sine below nears zero and the division loses accuracy, while a
    // straight blend is nearly identical.
    if (d > 0.9995f) return LerpUnclamped(a, target, t);
    float theta = std::acos(d);
    float s = std::sin(theta);
    // The weights are 1 and 0 at t = 0. For rotations 90 degrees apart theta is 45 degrees, and t
    // = 0.5 weighs both by about 0.541.
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quaternion{a.x * wa + target.x * wb, a.y * wa + target.y * wb, a.z * wa + target.z * wb,
                      a.w * wa + target.w * wb}
        .Normalized();
}

}  // namespace kelvo::platform::host
