#include "engine/navigation/NavigationSystem.h"

#include "engine/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"

namespace ghost {

NavigationSystem& NavigationSystem::of(Engine& engine) {
    if (auto* n = engine.findSystem<NavigationSystem>()) return *n;
    auto system = std::make_shared<NavigationSystem>();
    NavigationSystem& ref = *system;
    engine.addSystem(std::move(system));
    return ref;
}

void NavigationSystem::update(Engine& engine) {
    auto seconds = static_cast<float>(engine.time().deltaTime);
    for (NavMeshAgent* agent : engine.findComponents<NavMeshAgent>())
        if (agent->enabled() && agent->gameObject().activeInHierarchy()) agent->advance(seconds);
}

void NavigationSystem::onSceneUnload(Engine& /*engine*/) {
    m_mesh.reset();
}

} // namespace ghost
