#pragma once

#include "engine/Math.h"

namespace ghost {

class Collider;

/// A half line from origin along direction (unit length when built by the camera).
struct Ray {
    Vec3 origin;
    Vec3 direction{0.0f, 0.0f, 1.0f};

    Vec3 pointAt(float distance) const { return origin + direction * distance; }
};

/// The nearest collider a ray met. collider is valid for the span of the current frame.
struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0.0f; ///< metres from the ray's origin
    Collider* collider = nullptr;
};

} // namespace ghost
