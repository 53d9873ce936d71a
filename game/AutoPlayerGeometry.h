#pragma once

#include "engine/Math.h"

/// Ground-plane helpers shared by the bot's play (AutoPlayer.cpp) and its route planning
/// (AutoPlayerRoute.cpp); private to those two files.
namespace ghost::game::autoplay {

/// v on the ground: its height dropped.
inline Vec3 flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

/// Distance between a and b on the ground, in metres.
inline float flatDistance(Vec3 a, Vec3 b) {
    return flat(a - b).length();
}

} // namespace ghost::game::autoplay
