#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/LevelData.h"

namespace ghost::game {

/// The days come round again once all are done: level index i is day (i % days) + 1 of round
/// (i / days) + 1. Every round after the first is the harder one: its hunters walk faster and
/// their lanterns throw wider cones. Pure functions; days is the number of level files.
class Rounds {
public:
    static constexpr float HUNTER_SPEED_FACTOR = 1.15f; ///< [Limit: >= 1] walking speed
    static constexpr float RADAR_WIDER_DEGREES = 8.0f;  ///< [Limit: >= 0] [Units: deg] added to a cone
    static constexpr float RADAR_MAX_DEGREES = 170.0f;  ///< [Units: deg] a cone never opens wider

    /// 1 for the first round; 1 when days is 0.
    static int32_t round(int32_t level, size_t days);
    /// 1-based day inside its round.
    static int32_t day(int32_t level, size_t days);
    /// Whether level opens a round after the first (the moment "all days done" comes first).
    static bool opensLaterRound(int32_t level, size_t days);
    /// The level as played in round: unchanged in the first, harder in every later one.
    static LevelDef twisted(const LevelDef& level, int32_t round);
    /// The day title: the usual one in the first round, round and day in a later one.
    static std::string title(int32_t level, size_t days);
    /// "Round 2: faster hunters, wider lanterns" in the player's language.
    static std::string roundName(int32_t round);
};

} // namespace ghost::game
