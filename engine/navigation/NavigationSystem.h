#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshCache.h"

namespace ghost {

class NavMeshAgent;

/// The engine's navigation stage, owned by the engine: holds the navigation mesh and moves
/// every active NavMeshAgent once per frame, after component updates. Agents register when
/// they wake and leave when destroyed; a scene unload drops the mesh. A mesh still being
/// built elsewhere is taken when it is done, or by the first query, which waits for it: a
/// run sees the mesh at the same frame however long its build takes.
class NavigationSystem final {
public:
    static NavigationSystem& of(Engine& engine);
    NavigationSystem() = default;

    /// Null when no mesh is built.
    const NavMesh* mesh() const { return meshShared().get(); }
    std::shared_ptr<const NavMesh> meshShared() const;
    /// In force at once; a pending mesh is dropped.
    void setMesh(std::shared_ptr<const NavMesh> mesh);
    /// The mesh of a job that may still run; taken() hears its mesh (null on failure) and
    /// status as it is put in force. owner names it for dropPending().
    using Taken = std::function<void(const std::shared_ptr<const NavMesh>&, const NavStatus&)>;
    void setPendingMesh(NavMeshJob job, const void* owner, Taken taken);
    /// Whether a mesh is still being made.
    bool meshPending() const { return m_pending.valid(); }
    const void* pendingOwner() const { return m_pending.valid() ? m_pendingOwner : nullptr; }
    /// Drops the pending mesh of owner, if it is that one's (waiting for its build to end).
    void dropPending(const void* owner);

    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);

    void update(Engine& engine);
    void onSceneUnload();

private:
    void settle() const;

    // Settled by const queries, which a pending mesh turns into the current one.
    mutable std::shared_ptr<const NavMesh> m_mesh;
    mutable NavMeshJob m_pending;
    const void* m_pendingOwner = nullptr;
    mutable Taken m_taken;
    std::vector<NavMeshAgent*> m_agents;
};

} // namespace ghost
