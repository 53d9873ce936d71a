// Feeds arbitrary text to the level reader. A level it accepts must be one the game can lay
// out: a positive ground, finite numbers everywhere, and a size its navigation can build.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/navigation/NavMesh.h"
#include "fuzz/FuzzSupport.h"
#include "game/LevelData.h"

namespace {

bool finite(const ghost::Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto level = ghost::game::parseLevel(ghost::fuzz::textOf(data, size), "fuzz", error);
    // A refused level must come with a reason, and nothing more is checked for it.
    if (!level) {
        ghost::fuzz::require(!error.empty());
        return 0;
    }
    ghost::fuzz::require(level->groundSize.x > 0.0f && level->groundSize.y > 0.0f &&
                         finite(level->groundSize));
    ghost::fuzz::require(finite(level->ghostStart));
    for (const auto& coin : level->coins)
        ghost::fuzz::require(finite(coin));
    for (const auto& tripod : level->tripods)
        ghost::fuzz::require(finite(tripod));
    // The extent starts as the ground centred on the origin: a width of 20 gives -10 to 10.
    // Doubles keep sums of large finite floats from overflowing to infinity.
    double minX = -0.5 * level->groundSize.x, maxX = -minX;
    double minZ = -0.5 * level->groundSize.y, maxZ = -minZ;
    for (const auto& obstacle : level->obstacles) {
        // This comes before the extent is widened because std::min and std::max would silently
        // drop a NaN.
        ghost::fuzz::require(finite(obstacle.position) && finite(obstacle.size) &&
                             std::isfinite(obstacle.height) && obstacle.height > 0.0f);
        // Obstacles may reach past the ground, so they widen the extent. With that ground, one at
        // x 9 and 4 wide moves maxX from 10 to 11. The y of a position or size counts along z.
        minX = std::min(minX, double{obstacle.position.x} - 0.5 * obstacle.size.x);
        maxX = std::max(maxX, double{obstacle.position.x} + 0.5 * obstacle.size.x);
        minZ = std::min(minZ, double{obstacle.position.y} - 0.5 * obstacle.size.y);
        maxZ = std::max(maxZ, double{obstacle.position.y} + 0.5 * obstacle.size.y);
    }
    // The size tested is that of ground and obstacles together, under default build settings.
    ghost::fuzz::require(ghost::NavMesh::fits(maxX - minX, maxZ - minZ, ghost::NavBuildSettings{}));
    for (const auto& hunter : level->hunters) {
        // Speed must be above zero, while the radar values need only be finite.
        ghost::fuzz::require(finite(hunter.start) && std::isfinite(hunter.speed) && hunter.speed > 0.0f &&
                             std::isfinite(hunter.radar.radius) && std::isfinite(hunter.radar.angle));
        for (const auto& waypoint : hunter.waypoints)
            ghost::fuzz::require(finite(waypoint));
    }
    return 0;
}
