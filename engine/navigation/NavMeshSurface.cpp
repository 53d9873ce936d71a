/*
 * Gathers the scene's solid boxes, gets a mesh for them from the cache and puts it in force in the
 * engine's navigation system. Building now and building in the background both end in taken(),
 * which sets this surface's mesh and the system's together. A background job is registered under
 * this surface's address with a callback that holds a raw this, so it must be dropped before the
 * surface goes.
 */
#include "engine/navigation/NavMeshSurface.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"

namespace ghost {

namespace {

// The walk starts at the object itself, so the root counts as being under itself.
bool isUnder(const GameObject& object, const GameObject& root) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

} // namespace

std::vector<NavBox> NavMeshSurface::collectGeometry() const {
    std::vector<NavBox> boxes;
    for (BoxCollider* box : engine().findComponents<BoxCollider>()) {
        if (box->isTrigger() || !box->isActive()) continue;
        if (m_childrenOnly && !isUnder(box->gameObject(), gameObject())) continue;
        bool obstacle = box->gameObject().getComponent<NavMeshObstacle>() != nullptr;
        boxes.push_back({box->worldCenter(), box->worldSize(), box->worldYaw(), !obstacle});
    }
    return boxes;
}

NavMeshCache NavMeshSurface::cache() const {
    return NavMeshCache(engine().app().persistentDataPath() / "navmesh",
                        engine().app().streamingAssetsPath() / "navmesh");
}

NavStatus NavMeshSurface::buildNavMesh() {
    NavStatus status;
    auto& navigation = NavigationSystem::of(engine());
    // An earlier background build of this surface must not settle later. On success setMesh()
    // would drop it anyway; on failure only this call does.
    navigation.dropPending(this);
    taken(cache().obtain(collectGeometry(), m_settings, status), status);
    return status;
}

void NavMeshSurface::buildNavMeshInBackground() {
    auto& navigation = NavigationSystem::of(engine());
    NavMeshJob job = cache().obtainInBackground(collectGeometry(), m_settings);
    // A kept mesh costs nothing to take: in force at once, as a build now would be.
    if (job.ready()) {
        NavStatus status;
        auto mesh = job.take(status);
        navigation.dropPending(this);
        taken(mesh, status);
        return;
    }
    // This replaces a job pending for any surface, and the callback of the replaced job is then
    // not called.
    navigation.setPendingMesh(
        std::move(job), this,
        [this](const std::shared_ptr<const NavMesh>& mesh, const NavStatus& status) { taken(mesh, status); });
}

void NavMeshSurface::taken(const std::shared_ptr<const NavMesh>& mesh, const NavStatus& status) {
    auto& navigation = NavigationSystem::of(engine());
    if (!mesh) {
        Log::error("navigation: mesh not built: " + status.message);
        // Another surface's mesh stays in force here. When settle() reports a failure the system
        // already holds null, so the comparison fails and nothing more is cleared.
        if (m_mesh && navigation.meshShared() == m_mesh) navigation.setMesh(nullptr);
        m_mesh.reset();
        return;
    }
    m_mesh = mesh;
    navigation.setMesh(m_mesh);
}

std::shared_ptr<const NavMesh> NavMeshSurface::navMesh() const {
    auto& navigation = NavigationSystem::of(engine());
    // Called for its side effect: settling the job runs taken() on this surface, which sets m_mesh
    // before it is returned.
    if (navigation.pendingOwner() == this) navigation.meshShared();
    return m_mesh;
}

void NavMeshSurface::onDestroy() {
    NavigationSystem::of(engine()).dropPending(this);
    if (!m_mesh) return;
    if (auto& navigation = NavigationSystem::of(engine()); navigation.meshShared() == m_mesh)
        navigation.setMesh(nullptr);
}

} // namespace ghost
