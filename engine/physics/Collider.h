#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/Ray.h"

namespace ghost {

class PhysicsSystem;

enum class ColliderShape { Sphere, Box, Sector };

/// A volume attached to a scene object, tested by the PhysicsSystem. A trigger volume reports
/// the start of an overlap to every component of both objects (onTriggerEnter); a solid one
/// (isTrigger false, e.g. the ground) only takes part in raycasts and in overlaps with
/// triggers. A collider registers with its engine's PhysicsSystem when it wakes and takes
/// part in contacts from the frame after the one it woke in, so the components of its object
/// have started before they hear of a contact.
class Collider : public Component {
public:
    ~Collider() override;

    virtual ColliderShape shape() const = 0;

    bool isTrigger() const { return m_isTrigger; }
    void setTrigger(bool trigger) { m_isTrigger = trigger; }
    /// Offset from the object's origin, in the object's local space (metres before scale).
    Vec3 center() const { return m_center; }
    void setCenter(Vec3 center) { m_center = center; }
    /// World position of center().
    Vec3 worldCenter() const;
    /// Tested only while its object is active in the hierarchy and the collider enabled.
    bool isActive() const;
    /// Unique for the process; keys the contacts so a new collider never inherits an old one's.
    uint64_t serial() const { return m_serial; }

    /// Distance along ray to this volume, when the ray meets it within maxDistance.
    virtual bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;

    /// Registers with the engine's PhysicsSystem; onDestroy leaves it.
    void awake() override;
    void onDestroy() override;
    /// Frame count of the engine when the collider woke.
    uint64_t awakeFrame() const { return m_awakeFrame; }

protected:
    Collider();

private:
    uint64_t m_awakeFrame = 0;
    PhysicsSystem* m_physics = nullptr;
    Vec3 m_center;
    bool m_isTrigger = true;
    uint64_t m_serial;
};

/// A ball of radius metres, scaled by the largest axis of the object's world scale.
class SphereCollider final : public Collider {
public:
    explicit SphereCollider(float radius = 0.5f) : m_radius(radius) {}
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    float radius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; }
    float worldRadius() const;
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;

private:
    float m_radius;
};

/// A box of size metres (full edge lengths), scaled by the object's world scale and turned
/// with the object's world yaw only (its faces stay vertical and horizontal).
class BoxCollider final : public Collider {
public:
    explicit BoxCollider(Vec3 size = Vec3::one()) : m_size(size) {}
    ColliderShape shape() const override { return ColliderShape::Box; }
    Vec3 size() const { return m_size; }
    void setSize(Vec3 size) { m_size = size; }
    Vec3 worldSize() const;
    /// World yaw in degrees.
    float worldYaw() const;
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;

private:
    Vec3 m_size;
};

/// A flat sector on the ground plane (x-z), a field of view: radius metres (scaled by the larger of
/// the world x and z scale), opening angle in degrees (0..360, centred on the object's world
/// forward), turning with the object's world yaw. Overlaps ignore height; a ray meets it in
/// the horizontal plane at its centre's height.
class SectorCollider final : public Collider {
public:
    explicit SectorCollider(float radius = 5.0f, float angleDegrees = 60.0f)
        : m_radius(radius), m_angle(angleDegrees) {}
    ColliderShape shape() const override { return ColliderShape::Sector; }
    float radius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; }
    float angle() const { return m_angle; }
    void setAngle(float degrees) { m_angle = degrees; }
    float worldRadius() const;
    /// Unit direction in the x-z plane (y = 0) the sector opens towards.
    Vec3 worldDirection() const;
    /// Whether a ground point (height ignored) lies inside the sector, edges included.
    bool containsPoint(Vec3 world) const;
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;

private:
    float m_radius;
    float m_angle;
};

} // namespace ghost
