/*
 * Judges a result line by line and derives the star count from those same lines.
 */
#include "game/StarRule.h"

namespace ghost::game {

std::array<bool, StarRule::MAX_STARS> StarRule::lines(const LevelResult& result) {
    if (!result.won) return {false, false, false};
    // Par is strict: 30.0 s against a par of 30.0 misses the star.
    return {true, result.coinsTaken >= result.coinsTotal, result.seconds < result.parSeconds};
}

int StarRule::stars(const LevelResult& result) {
    int count = 0;
    for (bool met : lines(result))
        count += met ? 1 : 0;
    return count;
}

} // namespace ghost::game
