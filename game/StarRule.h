#pragma once

#include <array>
#include <cstdint>

namespace ghost::game {

/// What one played level came to, as the win and lose panels tell it.
struct LevelResult {
    bool won = false;
    int32_t coinsTaken = 0;  ///< coins picked up in this level
    int32_t coinsTotal = 0;  ///< coins the level holds
    double seconds = 0.0;    ///< [Units: s] game time from the level's start to its end
    double parSeconds = 0.0; ///< [Units: s] [Limit: > 0] the level's par time
};

/// The rule of 1-3 stars that the win panel spells out, one line a star: the day won; every
/// coin taken (a level without coins gives it with the win); home in less than the par time.
/// A lost level earns none.
class StarRule {
public:
    static constexpr int MAX_STARS = 3;
    enum Line { WON = 0, ALL_COINS = 1, UNDER_PAR = 2 };

    /// Which lines of the rule the result meets, in the panel's order.
    static std::array<bool, MAX_STARS> lines(const LevelResult& result);
    /// 0 for a loss, else 1-3.
    static int stars(const LevelResult& result);
};

} // namespace ghost::game
