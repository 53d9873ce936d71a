#pragma once

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/navigation/NavMesh.h"

namespace ghost {

class NavMeshAgent;

/// The engine's navigation stage, owned by the engine: holds the navigation mesh and moves
/// every active NavMeshAgent once per frame, after component updates. Agents register when
/// they wake and leave when destroyed; a scene unload drops the mesh.
class NavigationSystem final {
public:
    static NavigationSystem& of(Engine& engine);
    NavigationSystem() = default;

    /// Null when no mesh is built.
    const NavMesh* mesh() const { return m_mesh.get(); }
    std::shared_ptr<const NavMesh> meshShared() const { return m_mesh; }
    void setMesh(std::shared_ptr<const NavMesh> mesh) { m_mesh = std::move(mesh); }

    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);

    void update(Engine& engine);
    void onSceneUnload();

private:
    std::shared_ptr<const NavMesh> m_mesh;
    std::vector<NavMeshAgent*> m_agents;
};

} // namespace ghost
