#pragma once

#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Ray.h"

namespace ghost {

/// Tests the pairs of active colliders of one engine once per frame (at least one of the
/// two a trigger, and at least one of their objects with a component that hears contacts)
/// and calls onTriggerEnter on every enabled component of both objects when the pair
/// starts overlapping: once per contact, again only after they separated. Events of one
/// frame come in scene order (objects as allObjects() lists them, then their components).
/// A collider never touches its own object, its ancestors or its descendants (a sensor on
/// a child object does not trigger on its carrier). Spheres and boxes meet in 3D; a sector meets
/// anything on the ground plane. Colliders register themselves when they wake and leave
/// when destroyed; a sweep along x leaves out pairs that are apart. The engine owns it and
/// runs it as its physics stage, after the navigation stage.
class PhysicsSystem final {
public:
    static PhysicsSystem& of(Engine& engine);

    /// Runs the overlap tests now; the engine calls it once per frame after agents moved.
    void update(Engine& engine);
    void onSceneUnload();

    /// Nearest collider along ray within maxDistance metres; triggers too when
    /// includeTriggers. False when nothing is hit.
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                 bool includeTriggers = true) const;

    /// Whether two colliders overlap now (ignores activity and the trigger flag).
    static bool overlaps(const Collider& a, const Collider& b);

    /// Pairs overlapping after the last update that someone hears.
    size_t contactCount() const { return m_contacts.size(); }
    /// Pairs whose shapes were tested in the last update (after the sweep).
    size_t pairsTested() const { return m_pairsTested; }

    /// Collider calls these when it wakes and when it is destroyed.
    void add(Collider& collider);
    void remove(Collider& collider);
    size_t colliderCount() const { return m_colliders.size(); }

private:
    std::vector<Collider*> m_colliders;
    std::set<std::pair<uint64_t, uint64_t>> m_contacts;
    size_t m_pairsTested = 0;
};

/// Physics queries on the current engine.
class Physics {
public:
    /// A ray cast against every collider of Engine::current(), triggers and the ground included.
    static bool raycast(const Ray& ray, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity());
};

} // namespace ghost
