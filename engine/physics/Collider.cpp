/*
 * Gives colliders their world placement and their ray tests, and ties them to the physics system
 * between awake() and onDestroy(). World sizes are worked out from the transform at each call, so
 * a moved or scaled object needs no update here. Each ray test writes hit only when it returns
 * true, and leaves hit.collider for the caller to fill.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PlaneGeometry.h"

namespace ghost {

namespace {

std::atomic<uint64_t> g_nextSerial{1};

// The ray tests here pass infinity as best, so for them this is a range check. A NaN distance
// fails the comparisons and is refused.
bool acceptHit(float t, float maxDistance, float best) {
    return t >= 0.0f && t <= maxDistance && t < best;
}

} // namespace

Collider::Collider() : m_serial(g_nextSerial.fetch_add(1)) {}
Collider::~Collider() = default;

Vec3 Collider::worldCenter() const {
    return transform().localToWorld().transformPoint(m_center);
}

bool Collider::isActive() const {
    return enabled() && gameObject().activeInHierarchy() && !gameObject().destroyPending();
}

void Collider::awake() {
    m_awakeFrame = engine().time().frameCount;
    m_physics = &PhysicsSystem::of(engine());
    m_physics->add(*this);
}

void Collider::onDestroy() {
    // The pointer is cleared afterwards, so a second call, or one without awake(), does nothing.
    if (m_physics) m_physics->remove(*this);
    m_physics = nullptr;
}

float SphereCollider::worldRadius() const {
    Vec3 s = transform().lossyScale();
    // Absolute values keep the radius positive under a mirrored scale: radius 0.5 with scale (1,
    // -3, 2) gives 1.5.
    return m_radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

bool SphereCollider::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    Vec3 c = worldCenter();
    float r = worldRadius();
    Vec3 oc = ray.origin - c;
    float b = Vec3::dot(oc, ray.direction);
    float a = Vec3::dot(ray.direction, ray.direction);
    float cc = Vec3::dot(oc, oc) - r * r;
    // Solves a*t*t + 2*b*t + cc = 0. With b as half the linear term, the factors of 2 and 4
    // cancel. Keeping a lets the direction have any length but zero, with t then counted in
    // lengths of it.
    float disc = b * b - a * cc;
    if (a <= 0.0f || disc < 0.0f) return false;
    float root = std::sqrt(disc);
    float t = (-b - root) / a;
    if (t < 0.0f) t = (-b + root) / a; // origin inside the ball
    if (!acceptHit(t, maxDistance, std::numeric_limits<float>::infinity())) return false;
    hit.distance = t;
    hit.point = ray.pointAt(t);
    // Points outwards from the centre, also when the ray started inside.
    hit.normal = (hit.point - c).normalized();
    return true;
}

Vec3 BoxCollider::worldSize() const {
    Vec3 s = transform().lossyScale();
    return {m_size.x * std::fabs(s.x), m_size.y * std::fabs(s.y), m_size.z * std::fabs(s.z)};
}

float BoxCollider::worldYaw() const {
    return transform().eulerAngles().y;
}

bool BoxCollider::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    Vec3 c = worldCenter();
    Vec3 half = worldSize() * 0.5f;
    plane::Frame frame(worldYaw());
    // The box is axis-aligned in its own yawed frame; the slab test runs there.
    Vec3 o = frame.toLocal(ray.origin - c);
    Vec3 d = frame.toLocal(ray.direction);
    // tMin is the latest entry into a slab and tMax the earliest exit. The ray meets the box only
    // while tMin does not pass tMax.
    float tMin = -std::numeric_limits<float>::infinity();
    float tMax = std::numeric_limits<float>::infinity();
    int axisHit = -1;
    float signHit = 0.0f;
    const float os[3] = {o.x, o.y, o.z};
    const float ds[3] = {d.x, d.y, d.z};
    const float hs[3] = {half.x, half.y, half.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces cannot be divided by its direction. It misses if it
        // starts outside them; otherwise this axis sets no limit.
        if (std::fabs(ds[i]) < 1e-9f) {
            if (os[i] < -hs[i] || os[i] > hs[i]) return false;
            continue;
        }
        float t1 = (-hs[i] - os[i]) / ds[i];
        float t2 = (hs[i] - os[i]) / ds[i];
        // The entry face is the low one, with normal -1, unless the ray runs towards negative
        // values. With half size 1, origin 3 and direction -1, t1 is 4 and t2 is 2; swapped, the
        // ray enters at 2 through the high face, normal +1.
        float sign = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        if (t1 > tMin) {
            tMin = t1;
            axisHit = i;
            signHit = sign;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
    }
    float t = tMin >= 0.0f ? tMin : tMax; // origin inside the box: leave through the far side
    // With the whole box behind the origin tMax is negative too, and is refused here.
    if (!acceptHit(t, maxDistance, std::numeric_limits<float>::infinity())) return false;
    Vec3 localNormal;
    if (tMin >= 0.0f && axisHit >= 0) {
        float n[3] = {0.0f, 0.0f, 0.0f};
        n[axisHit] = signHit;
        localNormal = {n[0], n[1], n[2]};
    } else {
        // From inside, the normal faces back along the ray and is not that of the face it leaves
        // through.
        localNormal = -d.normalized();
    }
    hit.distance = t;
    hit.point = ray.pointAt(t);
    hit.normal = frame.toWorld(localNormal);
    return true;
}

float SectorCollider::worldRadius() const {
    Vec3 s = transform().lossyScale();
    return m_radius * std::max(std::fabs(s.x), std::fabs(s.z));
}

Vec3 SectorCollider::worldDirection() const {
    Vec3 f = transform().forward();
    Vec3 flat{f.x, 0.0f, f.z};
    // A forward that points almost straight up or down leaves too little on the plane to
    // normalize, so the direction comes from the yaw angle.
    if (flat.length() > 1e-4f) return flat.normalized();
    float yaw = transform().eulerAngles().y * DEG_TO_RAD;
    return {std::sin(yaw), 0.0f, std::cos(yaw)};
}

bool SectorCollider::containsPoint(Vec3 world) const {
    Vec3 apex = worldCenter();
    return plane::Sector::make(plane::toPlane(apex), plane::toPlane(worldDirection()), worldRadius(), m_angle)
        .contains(plane::toPlane(world));
}

bool SectorCollider::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    Vec3 apex = worldCenter();
    // A level ray would divide by zero, and counts as a miss even at the sector's own height.
    if (std::fabs(ray.direction.y) < 1e-9f) return false;
    float t = (apex.y - ray.origin.y) / ray.direction.y;
    if (!acceptHit(t, maxDistance, std::numeric_limits<float>::infinity())) return false;
    Vec3 p = ray.pointAt(t);
    if (!containsPoint(p)) return false;
    hit.distance = t;
    hit.point = p;
    // The normal faces the side the ray came from: up for a falling ray, down for a rising one.
    hit.normal = {0.0f, ray.direction.y < 0.0f ? 1.0f : -1.0f, 0.0f};
    return true;
}

} // namespace ghost
