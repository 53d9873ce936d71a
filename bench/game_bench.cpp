#include <algorithm>

#include <benchmark/benchmark.h>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "game/GameManager.h"
#include "game/LevelData.h"
#include "game/PlayerControl.h"
#include "game/Scenes.h"
#include "networks/common/Driver.h"
#include "sdk/TARNManager.h"
#include "testing/HeadlessEngine.h"

namespace {

using namespace ghost;

/// The shipped level with the most to do per frame: hunters first, then ground area.
int largestLevel() {
    const auto& levels = game::shippedLevels();
    auto weight = [](const game::LevelDef& l) {
        return static_cast<double>(l.hunters.size()) * 1e4 + l.groundSize.x * l.groundSize.y;
    };
    auto it = std::max_element(levels.begin(), levels.end(),
                               [&](const auto& a, const auto& b) { return weight(a) < weight(b); });
    return static_cast<int>(it - levels.begin());
}

struct LevelScene {
    LevelScene() {
        testing::resetProcessState();
        networks::useScript();
        headless = std::make_unique<testing::HeadlessEngine>();
        game::registerScenes(headless->engine());
        Tarn::TARNManager::init();
        headless->engine().preferences().setInt("Level", largestLevel());
        headless->engine().loadSceneNow("Game");
        headless->step(2);
    }
    ~LevelScene() {
        headless.reset();
        testing::resetProcessState();
    }
    std::unique_ptr<testing::HeadlessEngine> headless;
};

// One frame of a level in play: hunters walk their rounds, every radar is tested against
// the ghost, and the ghost runs along a path between two far corners.
void BM_GameFrameLargestLevel(benchmark::State& state) {
    LevelScene scene;
    Engine& engine = scene.headless->engine();
    auto* ghost = engine.findObject("Ghost");
    // The ghost keeps running whatever it meets, so every frame does the same work.
    ghost->getComponent<game::PlayerControl>()->setEnabled(false);
    auto* agent = ghost->getComponent<NavMeshAgent>();
    Vec2 half = game::shippedLevels()[static_cast<size_t>(largestLevel())].groundSize * 0.45f;
    const Vec3 corners[2] = {{-half.x, 0, -half.y}, {half.x, 0, half.y}};
    int leg = 0;
    for (auto _ : state) {
        if (!agent->hasPath()) agent->setDestination(corners[leg++ % 2]);
        scene.headless->step();
    }
    state.counters["hunters"] = static_cast<double>(engine.findAllWithTag("Hunter").size());
}
BENCHMARK(BM_GameFrameLargestLevel)->Unit(benchmark::kMicrosecond);

void BM_NavMeshBuildLargestLevel(benchmark::State& state) {
    LevelScene scene;
    auto* surface = game::GameManager::instance->meshSurface.get();
    for (auto _ : state) {
        auto status = surface->buildNavMesh();
        benchmark::DoNotOptimize(status);
    }
    state.counters["boxes"] = static_cast<double>(surface->collectGeometry().size());
}
BENCHMARK(BM_NavMeshBuildLargestLevel)->Unit(benchmark::kMillisecond);

} // namespace
