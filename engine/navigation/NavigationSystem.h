#pragma once

#include <memory>

#include "engine/Engine.h"
#include "engine/navigation/NavMesh.h"

namespace ghost {

/// Holds the engine's navigation mesh and moves every active NavMeshAgent once per frame.
/// Created on first use by of(); a scene unload drops the mesh.
class NavigationSystem final : public EngineSystem {
public:
    static NavigationSystem& of(Engine& engine);
    NavigationSystem() = default;

    /// Null when no mesh is built.
    const NavMesh* mesh() const { return m_mesh.get(); }
    std::shared_ptr<const NavMesh> meshShared() const { return m_mesh; }
    void setMesh(std::shared_ptr<const NavMesh> mesh) { m_mesh = std::move(mesh); }

    void update(Engine& engine) override;
    void onSceneUnload(Engine& engine) override;

private:
    std::shared_ptr<const NavMesh> m_mesh;
};

} // namespace ghost
