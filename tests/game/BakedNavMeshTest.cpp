#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/GameManager.h"
#include "game/LevelData.h"

#ifndef GHOST_BUILD_ASSETS_DIR
#define GHOST_BUILD_ASSETS_DIR "assets"
#endif

namespace ghost::game {
namespace {

using testsupport::GameTest;

// The build bakes every shipped level's mesh, keyed as the scene "Game" asks for it, so a
// first play on a fresh data folder loads each one instead of building it in the level's frame.
TEST_F(GameTest, EveryShippedLevelStartsWithItsBakedMeshOnAFreshDataFolder) {
    ghost::testing::HeadlessOptions options;
    options.assetsDir = GHOST_BUILD_ASSETS_DIR;
    start(options);
    startSdk();
    const size_t levels = shippedLevels().size();
    ASSERT_GT(levels, 0u);
    for (size_t i = 0; i < levels; ++i) {
        engine().preferences().setInt(GameManager::LEVEL_KEY, static_cast<int32_t>(i));
        NavMeshCache::clearMemory();
        const size_t builds = NavMeshCache::buildCount();
        engine().loadSceneNow("Game");
        step();
        EXPECT_EQ(NavMeshCache::buildCount(), builds) << "level " << i << " built its mesh";
        EXPECT_NE(NavigationSystem::of(engine()).mesh(), nullptr) << "level " << i;
    }
    EXPECT_EQ(headless().log().count("navigation:"), 0u);
    EXPECT_FALSE(std::filesystem::exists(headless().dataDir() / "navmesh"));
}

} // namespace
} // namespace ghost::game
