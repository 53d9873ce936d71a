#include "engine/navigation/NavigationSystem.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"

namespace ghost {

NavigationSystem& NavigationSystem::of(Engine& engine) {
    return engine.navigation();
}

void NavigationSystem::add(NavMeshAgent& agent) {
    if (std::find(m_agents.begin(), m_agents.end(), &agent) == m_agents.end()) m_agents.push_back(&agent);
}

void NavigationSystem::remove(NavMeshAgent& agent) {
    std::erase(m_agents, &agent);
}

void NavigationSystem::update(Engine& engine) {
    auto seconds = static_cast<float>(engine.time().deltaTime);
    // An agent's step moves only itself: it never adds or removes agents.
    for (NavMeshAgent* agent : m_agents) {
        if (agent->enabled() && agent->gameObject().activeInHierarchy() &&
            !agent->gameObject().destroyPending())
            agent->advance(seconds);
    }
}

void NavigationSystem::onSceneUnload() {
    m_mesh.reset();
}

} // namespace ghost
