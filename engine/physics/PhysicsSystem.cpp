/*
 * Finds which colliders have begun to touch and tells the components of both objects, and answers
 * raycasts over the same list of colliders. Each update() snapshots the shapes, sweeps them along
 * x, and compares the overlapping pairs with those of the update before. Handlers run only after
 * the sweep has ended and the new contacts are stored, so what they change cannot alter which
 * pairs were found, though it can stop a delivery.
 */
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/physics/PlaneGeometry.h"

namespace ghost {

namespace {

/// A collider's world placement, worked out once per frame for all its pair tests.
struct WorldShape {
    ColliderShape kind;
    Vec3 center;
    float radius = 0.0f; ///< sphere or sector
    Vec3 half;           ///< box
    float reach = 0.0f;  ///< radius of a vertical cylinder round center holding the shape
    plane::Rect rect;
    plane::Sector sector;
};

// The casts rely on shape() naming the real class. Fields that the kind does not use keep their
// defaults.
WorldShape shapeOf(const Collider& c) {
    WorldShape w;
    w.kind = c.shape();
    w.center = c.worldCenter();
    switch (w.kind) {
    case ColliderShape::Sphere:
        w.radius = static_cast<const SphereCollider&>(c).worldRadius();
        w.reach = w.radius;
        break;
    case ColliderShape::Box: {
        const auto& box = static_cast<const BoxCollider&>(c);
        w.half = box.worldSize() * 0.5f;
        w.rect = plane::Rect::make(plane::toPlane(w.center), {w.half.x, w.half.z}, box.worldYaw());
        // Half the diagonal holds the box at any yaw: half sizes 3 and 4 give 5. It can be wider
        // than the box really is along x, which costs extra pair tests but misses none.
        w.reach = std::hypot(w.half.x, w.half.z);
        break;
    }
    case ColliderShape::Sector: {
        const auto& sector = static_cast<const SectorCollider&>(c);
        w.radius = sector.worldRadius();
        w.sector = plane::Sector::make(plane::toPlane(w.center), plane::toPlane(sector.worldDirection()),
                                       w.radius, sector.angle());
        w.reach = w.radius;
        break;
    }
    }
    return w;
}

// Not asked for sectors: overlapping() returns before it compares heights when either side is one.
float halfHeight(const WorldShape& w) {
    return w.kind == ColliderShape::Box ? w.half.y : w.radius;
}

// Clamping the sphere's centre, in the box's own axes, gives the nearest point of the box. With
// half sizes 1 and the centre 3 along x, that point is at 1, so a radius of 2 just touches. A
// centre inside the box is its own nearest point, at distance 0.
bool sphereBox(const WorldShape& s, const WorldShape& b) {
    Vec3 d = s.center - b.center;
    Vec2 flat = plane::toPlane(d);
    float lx = plane::dot(flat, b.rect.axisX), lz = plane::dot(flat, b.rect.axisZ);
    Vec3 local{lx, d.y, lz};
    Vec3 nearest{std::clamp(lx, -b.half.x, b.half.x), std::clamp(d.y, -b.half.y, b.half.y),
                 std::clamp(lz, -b.half.z, b.half.z)};
    return (local - nearest).length() <= s.radius;
}

bool sectorWith(const WorldShape& s, const WorldShape& other) {
    switch (other.kind) {
    case ColliderShape::Sphere:
        return plane::circleOverlapsSector(plane::toPlane(other.center), other.radius, s.sector);
    case ColliderShape::Box:
        return plane::rectOverlapsSector(other.rect, s.sector);
    case ColliderShape::Sector:
        return plane::sectorOverlapsSector(s.sector, other.sector);
    }
    return false;
}

bool overlapping(const WorldShape& a, const WorldShape& b) {
    // Cheap rejections first: apart on the plane, or (neither a sector) apart in height.
    if ((plane::toPlane(a.center) - plane::toPlane(b.center)).length() > a.reach + b.reach) return false;
    if (a.kind == ColliderShape::Sector) return sectorWith(a, b);
    if (b.kind == ColliderShape::Sector) return sectorWith(b, a);
    if (std::fabs(a.center.y - b.center.y) > halfHeight(a) + halfHeight(b)) return false;
    if (a.kind == ColliderShape::Sphere && b.kind == ColliderShape::Sphere)
        return Vec3::distance(a.center, b.center) <= a.radius + b.radius;
    // Boxes turn by yaw only and their heights were compared above, so overlapping rectangles on
    // the plane settle it.
    if (a.kind == ColliderShape::Box && b.kind == ColliderShape::Box)
        return plane::rectOverlapsRect(a.rect, b.rect);
    return a.kind == ColliderShape::Sphere ? sphereBox(a, b) : sphereBox(b, a);
}

bool isAncestor(const GameObject* maybeAncestor, const GameObject* object) {
    for (const GameObject* p = object->parent(); p; p = p->parent())
        if (p == maybeAncestor) return true;
    return false;
}

// An object makes no contact with itself, its ancestors or its descendants. Siblings under one
// parent are not related and do.
bool related(const GameObject& a, const GameObject& b) {
    return &a == &b || isAncestor(&a, &b) || isAncestor(&b, &a);
}

// The shared pointer keeps the collider alive while handlers run, even if one of them destroys its
// object.
std::shared_ptr<Collider> shared(Collider* c) {
    return std::static_pointer_cast<Collider>(c->shared_from_this());
}

// Only asks whether some component listens, whether or not it is enabled; deliver() checks that at
// the time of the call.
bool heardOn(const GameObject& object) {
    const auto& components = object.components();
    return std::any_of(components.begin(), components.end(),
                       [](const auto& c) { return c->hearsContacts(); });
}

// The pairs as the scene lists their colliders (objects as allObjects() gives them, then
// their components), each pair's earlier collider first: handlers rely on it, as a body
// meets a carrier before the carrier's sensor on a child object. Only frames with new
// contacts pay for the walk.
std::vector<std::pair<std::shared_ptr<Collider>, std::shared_ptr<Collider>>>
inSceneOrder(const Engine& engine, const std::vector<std::pair<Collider*, Collider*>>& pairs) {
    // Positions count from 1, so a rank still 0 after the walk means the collider was not met in
    // the scene list; it sorts first.
    std::unordered_map<const Component*, size_t> rank;
    for (const auto& [a, b] : pairs) {
        rank.emplace(a, 0);
        rank.emplace(b, 0);
    }
    size_t position = 0;
    for (GameObject* o : engine.allObjects())
        for (const auto& c : o->components()) {
            ++position;
            if (auto it = rank.find(c.get()); it != rank.end()) it->second = position;
        }
    std::vector<std::array<size_t, 2>> keys;
    std::vector<std::pair<std::shared_ptr<Collider>, std::shared_ptr<Collider>>> out;
    std::vector<size_t> order(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        size_t ra = rank[pairs[i].first], rb = rank[pairs[i].second];
        keys.push_back({std::min(ra, rb), std::max(ra, rb)});
        order[i] = i;
    }
    // Pairs go by their earlier collider, then by their later one. Ranks (5, 2) and (2, 3) give
    // keys {2, 5} and {2, 3}, so the second pair comes out first.
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return keys[x] < keys[y]; });
    for (size_t i : order) {
        auto [a, b] = pairs[i];
        // a and b are copies, so the swap leaves pairs, and the indices into it, as they were.
        if (rank[a] > rank[b]) std::swap(a, b);
        out.emplace_back(shared(a), shared(b));
    }
    return out;
}

void deliver(GameObject& to, Collider& other) {
    // Copied: a handler may add components or change its object.
    std::vector<std::shared_ptr<Component>> components = to.components();
    // Enabled is read just before each call, so a component switched off by an earlier handler
    // hears nothing.
    for (const auto& c : components)
        if (c->enabled()) c->onTriggerEnter(other);
}

} // namespace

PhysicsSystem& PhysicsSystem::of(Engine& engine) {
    return engine.physics();
}

bool PhysicsSystem::overlaps(const Collider& a, const Collider& b) {
    return overlapping(shapeOf(a), shapeOf(b));
}

void PhysicsSystem::add(Collider& collider) {
    if (std::find(m_colliders.begin(), m_colliders.end(), &collider) == m_colliders.end())
        m_colliders.push_back(&collider);
}

// The last collider fills the gap, so removal does not keep the list's order. Contacts do not
// depend on that order, since inSceneOrder() sorts them.
void PhysicsSystem::remove(Collider& collider) {
    auto it = std::find(m_colliders.begin(), m_colliders.end(), &collider);
    if (it == m_colliders.end()) return;
    *it = m_colliders.back();
    m_colliders.pop_back();
}

void PhysicsSystem::update(Engine& engine) {
    struct Entry {
        Collider* collider;
        WorldShape shape;
        float minX, maxX;
        bool heard;
    };
    std::vector<Entry> entries;
    entries.reserve(m_colliders.size());
    const uint64_t frame = engine.time().frameCount;
    for (Collider* c : m_colliders) {
        // A collider that woke in frame 10 is first tested in frame 11.
        if (c->awakeFrame() >= frame || !c->isActive()) continue;
        WorldShape shape = shapeOf(*c);
        const float x = shape.center.x;
        entries.push_back({c, shape, x - shape.reach, x + shape.reach, heardOn(c->gameObject())});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.minX < b.minX; });

    // Sweep along x: a pair is a candidate while both spans are open. A collider nobody
    // hears only meets the open colliders that are heard.
    std::set<std::pair<uint64_t, uint64_t>> now;
    std::vector<std::pair<Collider*, Collider*>> entered;
    // These point into entries, which must not grow or be sorted again during the sweep.
    std::vector<const Entry*> open, openHeard;
    m_pairsTested = 0;
    for (const Entry& e : entries) {
        // Entries come by rising minX, so a span that ends before this one starts cannot meet a
        // later one either. With spans 0 to 2, 1 to 3 and 2.5 to 4, the third closes the first and
        // is tested against the second only. Spans that just touch stay open.
        auto closed = [&](const Entry* o) { return o->maxX < e.minX; };
        std::erase_if(open, closed);
        std::erase_if(openHeard, closed);
        for (const Entry* o : e.heard ? open : openHeard) {
            Collider* a = o->collider;
            Collider* b = e.collider;
            // Two solid volumes make no contact; at least one must be a trigger.
            if (!a->isTrigger() && !b->isTrigger()) continue;
            if (related(a->gameObject(), b->gameObject())) continue;
            ++m_pairsTested;
            if (!overlapping(o->shape, e.shape)) continue;
            // The smaller serial goes first, so a pair has the same key whichever side the sweep
            // meets first: 7 with 4 and 4 with 7 both give {4, 7}.
            std::pair<uint64_t, uint64_t> key{std::min(a->serial(), b->serial()),
                                              std::max(a->serial(), b->serial())};
            now.insert(key);
            // A pair that was touching at the last update is not reported again. One that parted
            // in between has left m_contacts and counts as new.
            if (!m_contacts.contains(key)) entered.emplace_back(a, b);
        }
        open.push_back(&e);
        if (e.heard) openHeard.push_back(&e);
    }
    // Replaced before the early return, so that pairs that have parted are forgotten even when
    // nothing new was entered.
    m_contacts = std::move(now);
    if (entered.empty()) return;

    std::vector<std::pair<std::shared_ptr<Collider>, std::shared_ptr<Collider>>> ordered =
        inSceneOrder(engine, entered);
    for (auto& [a, b] : ordered) {
        // An earlier handler of this frame may have switched one side off (a sensor whose
        // carrier was beaten); a volume that is gone no longer touches anything.
        if (!a->isActive() || !b->isActive()) continue;
        // Both objects are told, each given the other's collider; the earlier one in the scene
        // hears first.
        deliver(a->gameObject(), *b);
        deliver(b->gameObject(), *a);
    }
}

// Colliders stay registered until their own onDestroy(). Overlaps that still hold at the next
// update are reported as new.
void PhysicsSystem::onSceneUnload() {
    m_contacts.clear();
}

bool PhysicsSystem::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool includeTriggers) const {
    // With a unit direction, the distances returned and maxDistance are in world units whatever
    // length the caller's direction had.
    Ray r{ray.origin, ray.direction.normalized()};
    if (r.direction.length() == 0.0f) return false;
    bool found = false;
    RaycastHit best;
    // The best distance so far serves as the limit for the next collider, so farther ones are
    // refused inside their own test. On an exact tie the one earlier in the list stays.
    best.distance = maxDistance;
    for (Collider* c : m_colliders) {
        if (!c->isActive() || (!includeTriggers && c->isTrigger())) continue;
        RaycastHit h;
        if (c->raycast(r, best.distance, h) && (!found || h.distance < best.distance)) {
            h.collider = c;
            best = h;
            found = true;
        }
    }
    // On a miss the caller's hit is left untouched.
    if (found) hit = best;
    return found;
}

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    // Works on the current engine and counts triggers as hits; callers who want solid volumes only
    // must use PhysicsSystem::raycast().
    return PhysicsSystem::of(Engine::current()).raycast(ray, hit, maxDistance, true);
}

} // namespace ghost
