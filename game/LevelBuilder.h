#pragma once

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "game/LevelData.h"

namespace ghost::game {

/// Sizes and speeds of the level's bodies, in metres and seconds; the bot plans with the
/// same numbers.
struct LevelMetrics {
    static constexpr float GHOST_RADIUS = 0.35f;           ///< m, > 0
    static constexpr float GHOST_SPEED = 4.5f;             ///< m/s along its path, > 0
    static constexpr float GHOST_STOPPING_DISTANCE = 0.1f; ///< m from the goal counted as arrived, >= 0
    static constexpr float HUNTER_RADIUS = 0.45f;          ///< m, > 0
    static constexpr float COIN_RADIUS = 0.3f;             ///< m, > 0
    static constexpr float TRIPOD_RADIUS = 0.45f;          ///< m, > 0
    static constexpr float BODY_HEIGHT = 0.5f;             ///< m, height of the bodies' centres
    static constexpr float GROUND_THICKNESS = 0.2f;        ///< m, > 0
};

/// Puts one level into the scene under a root object "Level": ground, obstacles, the ghost
/// (with its agent, marker, path line and character models), hunters with their radars as
/// first children, coins and tripods. Returns the root.
GameObject& instantiateLevel(Engine& engine, const LevelDef& level);

} // namespace ghost::game
