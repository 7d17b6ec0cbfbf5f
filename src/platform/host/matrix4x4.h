// An affine transform (translation, rotation, scale) taking a scene object's local points to the world.
#pragma once

#include "platform/host/quaternion.h"
#include "platform/host/vector3.h"

namespace kelvo::platform::host {

struct Matrix4x4 {
    // Row-major 3x4: the last row of a 4x4 affine matrix is always (0, 0, 0, 1).
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(Vector3 translation, const Quaternion& rotation, Vector3 scale);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    // The inverse; a degenerate matrix (a zero scale) gives the identity.
    Matrix4x4 Inverse() const;
    Vector3 Translation() const { return {m[0][3], m[1][3], m[2][3]}; }
};

}  // namespace kelvo::platform::host
