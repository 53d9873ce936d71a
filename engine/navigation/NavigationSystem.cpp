/*
 * Holds the current mesh and at most one pending job, and steps the registered agents. The job
 * becomes the current mesh in settle(), reached from update() once it is ready or earlier from a
 * query through meshShared().
 */
#include "engine/navigation/NavigationSystem.h"

#include <algorithm>
#include <utility>

#include "engine/FrameStats.h"
#include "engine/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"

namespace ghost {

NavigationSystem& NavigationSystem::of(Engine& engine) {
    return engine.navigation();
}

std::shared_ptr<const NavMesh> NavigationSystem::meshShared() const {
    if (m_pending.valid()) settle();
    return m_mesh;
}

void NavigationSystem::setMesh(std::shared_ptr<const NavMesh> mesh) {
    m_pending = {};
    m_taken = nullptr;
    m_mesh = std::move(mesh);
}

void NavigationSystem::setPendingMesh(NavMeshJob job, const void* owner, Taken taken) {
    m_pending = std::move(job);
    m_pendingOwner = owner;
    m_taken = std::move(taken);
}

void NavigationSystem::dropPending(const void* owner) {
    // Setting the current mesh again leaves it in force and clears just the job and its callback.
    if (m_pending.valid() && m_pendingOwner == owner) setMesh(m_mesh);
}

void NavigationSystem::settle() const {
    // Noted only when the caller is about to wait for the build.
    if (!m_pending.ready()) FrameStats::note(FrameStats::MESH);
    NavStatus status;
    m_mesh = m_pending.take(status);
    // The job is cleared and the callback moved out before it runs, because the callback may call
    // meshShared(), which would settle again, or setMesh(), which overwrites m_taken.
    m_pending = {};
    if (Taken taken = std::exchange(m_taken, nullptr)) taken(m_mesh, status);
}

void NavigationSystem::add(NavMeshAgent& agent) {
    if (std::find(m_agents.begin(), m_agents.end(), &agent) == m_agents.end()) m_agents.push_back(&agent);
}

void NavigationSystem::remove(NavMeshAgent& agent) {
    std::erase(m_agents, &agent);
}

void NavigationSystem::update(Engine& engine) {
    // Settled before the loop, so agents move on the new mesh in this same frame.
    if (m_pending.valid() && m_pending.ready()) settle();
    auto seconds = static_cast<float>(engine.time().deltaTime);
    // An agent's step moves only itself: it never adds or removes agents.
    for (NavMeshAgent* agent : m_agents) {
        if (agent->enabled() && agent->gameObject().activeInHierarchy() &&
            !agent->gameObject().destroyPending())
            agent->advance(seconds);
    }
}

void NavigationSystem::onSceneUnload() {
    setMesh(nullptr);
}

} // namespace ghost
