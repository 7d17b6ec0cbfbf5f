// A rotation as a unit quaternion: local and world rotations of scene objects, blended between poses.
#pragma once

#include <cmath>

#include "platform/host/vector3.h"

namespace kelvo::platform::host {

struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {}; }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Z, then X, then Y, as engines apply Euler angles (degrees).
    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    Vector3 EulerAngles() const;  // degrees, each in [0, 360)

    Quaternion operator*(const Quaternion& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vector3 operator*(Vector3 v) const;
    constexpr bool operator==(const Quaternion&) const = default;

    Quaternion Inverse() const;
    Quaternion Normalized() const;
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // The angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b);
    // A normalised linear blend along the shorter arc, t not clamped.
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped to 0..1
};

}  // namespace kelvo::platform::host
