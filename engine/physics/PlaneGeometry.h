#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "engine/Math.h"

/// Overlap geometry on the ground plane, shared by the colliders and the physics system.
/// A plane point is (world x, world z).
namespace ghost::plane {

inline Vec2 toPlane(Vec3 v) {
    return {v.x, v.z};
}
inline float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

/// The frame of an object turned by yaw degrees: its local x and z axes in world space.
struct Frame {
    explicit Frame(float yawDegrees);
    Vec3 toLocal(Vec3 world) const;
    Vec3 toWorld(Vec3 local) const;
    Vec3 axisX;
    Vec3 axisZ;
};

/// An oriented rectangle: centre, half sizes along its local x and z, and those axes.
struct Rect {
    static Rect make(Vec2 center, Vec2 half, float yawDegrees);
    bool contains(Vec2 p) const;

    Vec2 center;
    Vec2 half;
    Vec2 axisX{1.0f, 0.0f};
    Vec2 axisZ{0.0f, 1.0f};
    std::array<Vec2, 4> corners{};
};

/// A sector with apex, unit direction, radius and full opening angle in degrees (0..360,
/// edges inside), with its straight edges and its outline (apex, then points along the arc).
struct Sector {
    static Sector make(Vec2 apex, Vec2 direction, float radius, float angleDegrees);
    bool contains(Vec2 p) const;

    Vec2 apex;
    Vec2 direction{0.0f, 1.0f};
    float radius = 0.0f;
    float angleDegrees = 0.0f;
    float cosHalf = 1.0f;
    std::array<Vec2, 2> edgeEnds{};
    std::vector<Vec2> outline;
};

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b);
bool segmentsIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d);

bool circleOverlapsSector(Vec2 center, float r, const Sector& s);
bool rectOverlapsRect(const Rect& a, const Rect& b);
bool rectOverlapsSector(const Rect& r, const Sector& s);
bool sectorOverlapsSector(const Sector& a, const Sector& b);

} // namespace ghost::plane
