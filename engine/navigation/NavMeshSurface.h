#pragma once

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshCache.h"

namespace ghost {

/// The walkable surface of a level. buildNavMesh() gathers the level's static geometry, the
/// solid (non-trigger) BoxColliders active in the scene (with collectChildrenOnly, only
/// those on this object and below it): boxes whose object has a NavMeshObstacle are
/// obstacles, the others walkable ground. The mesh built becomes the engine's navigation
/// mesh, used by every NavMeshAgent, until another surface builds or this one is destroyed.
class NavMeshSurface final : public Component {
public:
    NavBuildSettings& settings() { return m_settings; }
    const NavBuildSettings& settings() const { return m_settings; }
    bool collectChildrenOnly() const { return m_childrenOnly; }
    void setCollectChildrenOnly(bool childrenOnly) { m_childrenOnly = childrenOnly; }

    /// Builds now from the scene as it stands, or loads the mesh kept from an earlier build
    /// of the same geometry (NavMeshCache, in the data folder); on failure one error line,
    /// and agents then report NoMesh.
    NavStatus buildNavMesh();
    /// As buildNavMesh(), but a mesh that must be built is built on another thread while
    /// frames go on; the first query of the mesh waits for it (NavigationSystem).
    void buildNavMeshInBackground();
    /// The geometry buildNavMesh would use.
    std::vector<NavBox> collectGeometry() const;
    /// Null before a successful build; waits for a build in the background.
    std::shared_ptr<const NavMesh> navMesh() const;

    void onDestroy() override;

private:
    NavMeshCache cache() const;
    void taken(const std::shared_ptr<const NavMesh>& mesh, const NavStatus& status);

    NavBuildSettings m_settings;
    bool m_childrenOnly = false;
    std::shared_ptr<const NavMesh> m_mesh;
};

} // namespace ghost
