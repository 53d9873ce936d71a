#pragma once

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "game/LevelData.h"

namespace ghost::game {

/// Sizes of the level's bodies, metres; the bot plans with the same numbers.
struct LevelMetrics {
    static constexpr float GHOST_RADIUS = 0.35f;
    static constexpr float GHOST_SPEED = 4.5f;
    static constexpr float GHOST_STOPPING_DISTANCE = 0.1f;
    static constexpr float HUNTER_RADIUS = 0.45f;
    static constexpr float COIN_RADIUS = 0.3f;
    static constexpr float TRIPOD_RADIUS = 0.45f;
    static constexpr float BODY_HEIGHT = 0.5f; ///< height of the bodies' centres
    static constexpr float GROUND_THICKNESS = 0.2f;
};

/// Puts one level into the scene under a root object "Level": ground, obstacles, the ghost
/// (with its agent, marker, path line and character models), hunters with their radars as
/// first children, coins and tripods. Returns the root.
GameObject& instantiateLevel(Engine& engine, const LevelDef& level);

} // namespace ghost::game
