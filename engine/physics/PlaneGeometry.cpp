/*
 * Builds turned frames, rectangles and circle sectors on the ground plane and tests whether two
 * shapes meet. The make functions derive what the tests read later (axes, corners, edge ends,
 * outline), so a field changed by hand leaves the rest stale. Two rectangles are compared by
 * projection, a circle and a sector by distance, and the other sector pairs by their outlines.
 */
#include "engine/physics/PlaneGeometry.h"

#include <algorithm>

namespace ghost::plane {

namespace {

// Arc points of a sector outline per full turn: the chords then lie within 0.3% of the
// radius inside the true arc.
constexpr int ARC_STEPS_PER_TURN = 48;
constexpr float EDGE_EPSILON = 1e-5f;

// Shapes meet when an outline point of one lies in the other or two edges cross. The point tests
// catch a shape wholly inside the other; the edge test catches two long bars crossed like a plus
// sign, where no corner is inside. Neither needs convex shapes, so sectors wider than 180 degrees
// work too.
template <class PolyA, class PolyB, class ShapeA, class ShapeB>
bool outlinesOverlap(const PolyA& a, const PolyB& b, const ShapeA& shapeA, const ShapeB& shapeB) {
    for (const Vec2& p : a)
        if (shapeB.contains(p)) return true;
    for (const Vec2& p : b)
        if (shapeA.contains(p)) return true;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            if (segmentsIntersect(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
    return false;
}

} // namespace

// Yaw 90 gives axisX (0, 0, -1) and axisZ (1, 0, 0): a positive yaw swings local z towards world
// x.
Frame::Frame(float yawDegrees) {
    float y = yawDegrees * DEG_TO_RAD;
    axisX = {std::cos(y), 0.0f, -std::sin(y)};
    axisZ = {std::sin(y), 0.0f, std::cos(y)};
}

// The axes are perpendicular unit vectors, so dot products undo toWorld. Only rotation is applied:
// a point must first be taken relative to the object's position.
Vec3 Frame::toLocal(Vec3 w) const {
    return {Vec3::dot(w, axisX), w.y, Vec3::dot(w, axisZ)};
}

Vec3 Frame::toWorld(Vec3 l) const {
    return axisX * l.x + Vec3{0.0f, l.y, 0.0f} + axisZ * l.z;
}

Rect Rect::make(Vec2 center, Vec2 half, float yawDegrees) {
    Frame f(yawDegrees);
    Rect r;
    r.center = center;
    r.half = half;
    r.axisX = toPlane(f.axisX);
    r.axisZ = toPlane(f.axisZ);
    Vec2 ax = r.axisX * half.x;
    Vec2 az = r.axisZ * half.y;
    // The corners go round the perimeter because outlinesOverlap joins each one to the next.
    r.corners = {center - ax - az, center + ax - az, center + ax + az, center - ax + az};
    return r;
}

bool Rect::contains(Vec2 p) const {
    Vec2 d = p - center;
    return std::fabs(dot(d, axisX)) <= half.x + EDGE_EPSILON &&
           std::fabs(dot(d, axisZ)) <= half.y + EDGE_EPSILON;
}

Sector Sector::make(Vec2 apex, Vec2 direction, float radius, float angleDegrees) {
    Sector s;
    s.apex = apex;
    s.direction = direction;
    s.radius = radius;
    s.angleDegrees = std::clamp(angleDegrees, 0.0f, 360.0f);
    float half = s.angleDegrees * 0.5f * DEG_TO_RAD;
    s.cosHalf = std::cos(half);
    float base = std::atan2(direction.y, direction.x);
    s.edgeEnds = {apex + Vec2{std::cos(base - half), std::sin(base - half)} * radius,
                  apex + Vec2{std::cos(base + half), std::sin(base + half)} * radius};
    // A 90 degree sector gets 12 steps, hence 13 arc points plus the apex.
    int steps = std::max(2, static_cast<int>(std::ceil(s.angleDegrees / 360.0f * ARC_STEPS_PER_TURN)));
    s.outline.reserve(static_cast<size_t>(steps) + 2);
    s.outline.push_back(apex);
    for (int i = 0; i <= steps; ++i) {
        float a = base - half + 2.0f * half * static_cast<float>(i) / static_cast<float>(steps);
        s.outline.push_back(apex + Vec2{std::cos(a), std::sin(a)} * radius);
    }
    return s;
}

bool Sector::contains(Vec2 p) const {
    Vec2 d = p - apex;
    float dist = d.length();
    if (dist > radius + EDGE_EPSILON) return false;
    if (angleDegrees >= 360.0f || dist < 1e-6f) return true;
    // Scaling cosHalf by dist avoids an acos and also holds past 180 degrees, where cosHalf is
    // negative. direction must be unit length.
    return dot(d, direction) >= dist * cosHalf - 1e-6f;
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float len2 = dot(ab, ab);
    // A segment of zero length is measured as the point a.
    float t = len2 > 0.0f ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).length();
}

bool segmentsIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = cross(b - a, c - a);
    float d2 = cross(b - a, d - a);
    float d3 = cross(d - c, a - c);
    float d4 = cross(d - c, b - c);
    // Strictly opposite signs put the ends of each segment on both sides of the other. Touching or
    // collinear segments give zeros and are left to the distance checks.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    const float eps = 1e-6f;
    return distanceToSegment(c, a, b) <= eps || distanceToSegment(d, a, b) <= eps ||
           distanceToSegment(a, c, d) <= eps || distanceToSegment(b, c, d) <= eps;
}

bool circleOverlapsSector(Vec2 center, float r, const Sector& s) {
    Vec2 d = center - s.apex;
    float dist = d.length();
    if (dist > s.radius + r) return false;
    if (s.angleDegrees >= 360.0f || dist < 1e-6f) return true;
    // Within the opening the nearest sector point lies on the radial line through the centre.
    if (dot(d, s.direction) >= dist * s.cosHalf) return true;
    // Outside it the nearest point lies on one of the two straight edges.
    return distanceToSegment(center, s.apex, s.edgeEnds[0]) <= r ||
           distanceToSegment(center, s.apex, s.edgeEnds[1]) <= r;
}

bool rectOverlapsRect(const Rect& a, const Rect& b) {
    const Vec2 axes[4] = {a.axisX, a.axisZ, b.axisX, b.axisZ};
    for (const Vec2& axis : axes) {
        float minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
        for (const Vec2& p : a.corners) {
            minA = std::min(minA, dot(p, axis));
            maxA = std::max(maxA, dot(p, axis));
        }
        for (const Vec2& p : b.corners) {
            minB = std::min(minB, dot(p, axis));
            maxB = std::max(maxB, dot(p, axis));
        }
        // One axis with a gap proves the rectangles apart. Ranges 0..2 and 2..3 only touch, so
        // they count as overlapping.
        if (maxA < minB - EDGE_EPSILON || maxB < minA - EDGE_EPSILON) return false;
    }
    return true;
}

bool rectOverlapsSector(const Rect& r, const Sector& s) {
    return outlinesOverlap(r.corners, s.outline, r, s);
}

bool sectorOverlapsSector(const Sector& a, const Sector& b) {
    return outlinesOverlap(a.outline, b.outline, a, b);
}

} // namespace ghost::plane
