#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PlaneGeometry.h"

namespace ghost {

namespace {

plane::Sector sectorOf(const SectorCollider& c) {
    Vec3 apex = c.worldCenter();
    return {{apex.x, apex.z}, plane::toPlane(c.worldDirection()), c.worldRadius(), c.angle()};
}

plane::Rect rectOf(const BoxCollider& c) {
    Vec3 center = c.worldCenter();
    Vec3 size = c.worldSize();
    return {{center.x, center.z}, {size.x * 0.5f, size.z * 0.5f}, c.worldYaw()};
}

bool sphereSphere(const SphereCollider& a, const SphereCollider& b) {
    return Vec3::distance(a.worldCenter(), b.worldCenter()) <= a.worldRadius() + b.worldRadius();
}

bool sphereBox(const SphereCollider& s, const BoxCollider& b) {
    plane::Frame frame(b.worldYaw());
    Vec3 local = frame.toLocal(s.worldCenter() - b.worldCenter());
    Vec3 half = b.worldSize() * 0.5f;
    Vec3 nearest{std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
                 std::clamp(local.z, -half.z, half.z)};
    return (local - nearest).length() <= s.worldRadius();
}

bool boxBox(const BoxCollider& a, const BoxCollider& b) {
    float ay = a.worldCenter().y, by = b.worldCenter().y;
    float ah = a.worldSize().y * 0.5f, bh = b.worldSize().y * 0.5f;
    if (ay + ah < by - bh || by + bh < ay - ah) return false;
    return plane::rectOverlapsRect(rectOf(a), rectOf(b));
}

bool sectorWith(const SectorCollider& s, const Collider& other) {
    switch (other.shape()) {
    case ColliderShape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(other);
        return plane::circleOverlapsSector(plane::toPlane(sphere.worldCenter()), sphere.worldRadius(), sectorOf(s));
    }
    case ColliderShape::Box:
        return plane::rectOverlapsSector(rectOf(static_cast<const BoxCollider&>(other)), sectorOf(s));
    case ColliderShape::Sector:
        return plane::sectorOverlapsSector(sectorOf(s), sectorOf(static_cast<const SectorCollider&>(other)));
    }
    return false;
}

bool isAncestor(const GameObject* maybeAncestor, const GameObject* object) {
    for (const GameObject* p = object->parent(); p; p = p->parent())
        if (p == maybeAncestor) return true;
    return false;
}

bool related(const GameObject& a, const GameObject& b) { return &a == &b || isAncestor(&a, &b) || isAncestor(&b, &a); }

std::shared_ptr<Collider> shared(Collider* c) { return std::static_pointer_cast<Collider>(c->shared_from_this()); }

void deliver(GameObject& to, Collider& other) {
    // Copied: a handler may add components or change its object.
    std::vector<std::shared_ptr<Component>> components = to.components();
    for (const auto& c : components)
        if (c->enabled()) c->onTriggerEnter(other);
}

} // namespace

PhysicsSystem& PhysicsSystem::of(Engine& engine) {
    if (auto* p = engine.findSystem<PhysicsSystem>()) return *p;
    // Agents move before overlaps are tested, so a contact is seen in the frame it happens.
    NavigationSystem::of(engine);
    auto system = std::make_shared<PhysicsSystem>(engine);
    PhysicsSystem& ref = *system;
    engine.addSystem(std::move(system));
    return ref;
}

bool PhysicsSystem::overlaps(const Collider& a, const Collider& b) {
    if (a.shape() == ColliderShape::Sector) return sectorWith(static_cast<const SectorCollider&>(a), b);
    if (b.shape() == ColliderShape::Sector) return sectorWith(static_cast<const SectorCollider&>(b), a);
    if (a.shape() == ColliderShape::Sphere && b.shape() == ColliderShape::Sphere)
        return sphereSphere(static_cast<const SphereCollider&>(a), static_cast<const SphereCollider&>(b));
    if (a.shape() == ColliderShape::Box && b.shape() == ColliderShape::Box)
        return boxBox(static_cast<const BoxCollider&>(a), static_cast<const BoxCollider&>(b));
    if (a.shape() == ColliderShape::Sphere)
        return sphereBox(static_cast<const SphereCollider&>(a), static_cast<const BoxCollider&>(b));
    return sphereBox(static_cast<const SphereCollider&>(b), static_cast<const BoxCollider&>(a));
}

void PhysicsSystem::update(Engine& engine) {
    std::vector<Collider*> active;
    for (Collider* c : engine.findComponents<Collider>())
        if (c->isActive()) active.push_back(c);

    std::set<std::pair<uint64_t, uint64_t>> now;
    std::vector<std::pair<std::shared_ptr<Collider>, std::shared_ptr<Collider>>> entered;
    for (size_t i = 0; i < active.size(); ++i) {
        for (size_t j = i + 1; j < active.size(); ++j) {
            Collider* a = active[i];
            Collider* b = active[j];
            if (!a->isTrigger() && !b->isTrigger()) continue;
            if (related(a->gameObject(), b->gameObject())) continue;
            if (!overlaps(*a, *b)) continue;
            std::pair<uint64_t, uint64_t> key{std::min(a->serial(), b->serial()), std::max(a->serial(), b->serial())};
            now.insert(key);
            if (!m_contacts.contains(key)) entered.emplace_back(shared(a), shared(b));
        }
    }
    m_contacts = std::move(now);

    for (auto& [a, b] : entered) {
        // An earlier handler of this frame may have switched one side off (a spooked
        // hunter's radar); a volume that is gone no longer touches anything.
        if (!a->isActive() || !b->isActive()) continue;
        deliver(a->gameObject(), *b);
        deliver(b->gameObject(), *a);
    }
}

void PhysicsSystem::onSceneUnload(Engine& /*engine*/) { m_contacts.clear(); }

bool PhysicsSystem::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool includeTriggers) const {
    Ray r{ray.origin, ray.direction.normalized()};
    if (r.direction.length() == 0.0f) return false;
    bool found = false;
    RaycastHit best;
    best.distance = maxDistance;
    for (Collider* c : m_engine->findComponents<Collider>()) {
        if (!c->isActive() || (!includeTriggers && c->isTrigger())) continue;
        RaycastHit h;
        if (c->raycast(r, best.distance, h) && (!found || h.distance < best.distance)) {
            h.collider = c;
            best = h;
            found = true;
        }
    }
    if (found) hit = best;
    return found;
}

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    return PhysicsSystem::of(Engine::current()).raycast(ray, hit, maxDistance, true);
}

} // namespace ghost
