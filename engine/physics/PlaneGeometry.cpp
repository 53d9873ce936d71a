#include "engine/physics/PlaneGeometry.h"

#include <algorithm>
#include <numbers>

namespace ghost::plane {

namespace {

// Arc points of a sector outline per full turn: the chords then lie within 0.3% of the
// radius inside the true arc.
constexpr int ARC_STEPS_PER_TURN = 48;

template <class PolyA, class PolyB, class InA, class InB>
bool outlinesOverlap(const PolyA& a, const PolyB& b, InA insideA, InB insideB) {
    for (const Vec2& p : a)
        if (insideB(p)) return true;
    for (const Vec2& p : b)
        if (insideA(p)) return true;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            if (segmentsIntersect(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
    return false;
}

} // namespace

Frame::Frame(float yawDegrees) {
    float y = yawDegrees * DEG_TO_RAD;
    axisX = {std::cos(y), 0.0f, -std::sin(y)};
    axisZ = {std::sin(y), 0.0f, std::cos(y)};
}

Vec3 Frame::toLocal(Vec3 w) const { return {Vec3::dot(w, axisX), w.y, Vec3::dot(w, axisZ)}; }

Vec3 Frame::toWorld(Vec3 l) const { return axisX * l.x + Vec3{0.0f, l.y, 0.0f} + axisZ * l.z; }

std::array<Vec2, 4> Rect::corners() const {
    Frame f(yawDegrees);
    Vec2 ax = toPlane(f.axisX) * half.x;
    Vec2 az = toPlane(f.axisZ) * half.y;
    return {center - ax - az, center + ax - az, center + ax + az, center - ax + az};
}

bool Rect::contains(Vec2 p) const {
    Frame f(yawDegrees);
    Vec2 d = p - center;
    const float eps = 1e-5f;
    return std::fabs(dot(d, toPlane(f.axisX))) <= half.x + eps && std::fabs(dot(d, toPlane(f.axisZ))) <= half.y + eps;
}

bool sectorContains(Vec2 apex, Vec2 direction, float radius, float angleDegrees, Vec2 p) {
    Vec2 d = p - apex;
    float dist = d.length();
    if (dist > radius + 1e-5f) return false;
    if (angleDegrees >= 360.0f || dist < 1e-6f) return true;
    float halfAngle = std::max(angleDegrees, 0.0f) * 0.5f * DEG_TO_RAD;
    return dot(d, direction) >= dist * std::cos(halfAngle) - 1e-6f;
}

bool Sector::contains(Vec2 p) const { return sectorContains(apex, direction, radius, angleDegrees, p); }

std::vector<Vec2> Sector::outline() const {
    float angle = std::clamp(angleDegrees, 0.0f, 360.0f);
    int steps = std::max(2, static_cast<int>(std::ceil(angle / 360.0f * ARC_STEPS_PER_TURN)));
    float base = std::atan2(direction.y, direction.x);
    float half = angle * 0.5f * DEG_TO_RAD;
    std::vector<Vec2> out;
    out.reserve(static_cast<size_t>(steps) + 2);
    out.push_back(apex);
    for (int i = 0; i <= steps; ++i) {
        float a = base - half + 2.0f * half * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back(apex + Vec2{std::cos(a), std::sin(a)} * radius);
    }
    return out;
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float len2 = dot(ab, ab);
    float t = len2 > 0.0f ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).length();
}

bool segmentsIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = cross(b - a, c - a);
    float d2 = cross(b - a, d - a);
    float d3 = cross(d - c, a - c);
    float d4 = cross(d - c, b - c);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    const float eps = 1e-6f;
    auto onSegment = [eps](Vec2 p, Vec2 q, Vec2 r) { return distanceToSegment(r, p, q) <= eps; };
    return onSegment(a, b, c) || onSegment(a, b, d) || onSegment(c, d, a) || onSegment(c, d, b);
}

bool circleOverlapsSector(Vec2 center, float r, const Sector& s) {
    Vec2 d = center - s.apex;
    float dist = d.length();
    if (dist > s.radius + r) return false;
    if (s.angleDegrees >= 360.0f || dist < 1e-6f) return true;
    float halfAngle = std::max(s.angleDegrees, 0.0f) * 0.5f * DEG_TO_RAD;
    // Within the opening the nearest sector point lies on the radial line through the centre.
    if (dot(d, s.direction) >= dist * std::cos(halfAngle)) return true;
    // Outside it the nearest point lies on one of the two straight edges.
    float base = std::atan2(s.direction.y, s.direction.x);
    for (float sign : {-1.0f, 1.0f}) {
        float a = base + sign * halfAngle;
        Vec2 end = s.apex + Vec2{std::cos(a), std::sin(a)} * s.radius;
        if (distanceToSegment(center, s.apex, end) <= r) return true;
    }
    return false;
}

bool rectOverlapsRect(const Rect& a, const Rect& b) {
    auto ca = a.corners();
    auto cb = b.corners();
    Frame fa(a.yawDegrees);
    Frame fb(b.yawDegrees);
    const Vec2 axes[4] = {toPlane(fa.axisX), toPlane(fa.axisZ), toPlane(fb.axisX), toPlane(fb.axisZ)};
    for (const Vec2& axis : axes) {
        float minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
        for (const Vec2& p : ca) {
            minA = std::min(minA, dot(p, axis));
            maxA = std::max(maxA, dot(p, axis));
        }
        for (const Vec2& p : cb) {
            minB = std::min(minB, dot(p, axis));
            maxB = std::max(maxB, dot(p, axis));
        }
        if (maxA < minB - 1e-5f || maxB < minA - 1e-5f) return false;
    }
    return true;
}

bool rectOverlapsSector(const Rect& r, const Sector& s) {
    return outlinesOverlap(
        r.corners(), s.outline(), [&](Vec2 p) { return r.contains(p); }, [&](Vec2 p) { return s.contains(p); });
}

bool sectorOverlapsSector(const Sector& a, const Sector& b) {
    return outlinesOverlap(
        a.outline(), b.outline(), [&](Vec2 p) { return a.contains(p); }, [&](Vec2 p) { return b.contains(p); });
}

} // namespace ghost::plane
