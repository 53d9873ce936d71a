#include "engine/navigation/NavMeshSurface.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"

namespace ghost {

namespace {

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

NavStatus NavMeshSurface::buildNavMesh() {
    NavStatus status;
    NavMeshCache cache(engine().app().persistentDataPath() / "navmesh",
                       engine().app().streamingAssetsPath() / "navmesh");
    std::shared_ptr<const NavMesh> mesh = cache.obtain(collectGeometry(), m_settings, status);
    auto& navigation = NavigationSystem::of(engine());
    if (!mesh) {
        Log::error("navigation: mesh not built: " + status.message);
        if (m_mesh && navigation.meshShared() == m_mesh) navigation.setMesh(nullptr);
        m_mesh.reset();
        return status;
    }
    m_mesh = std::move(mesh);
    navigation.setMesh(m_mesh);
    return status;
}

void NavMeshSurface::onDestroy() {
    if (!m_mesh) return;
    if (auto& navigation = NavigationSystem::of(engine()); navigation.meshShared() == m_mesh)
        navigation.setMesh(nullptr);
}

} // namespace ghost
