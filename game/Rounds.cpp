/*
 * Splits a running level index into round and day, and builds the harder level data and the titles
 * from them. Nothing is stored between calls; the two text functions also depend on the current
 * language.
 */
#include "game/Rounds.h"

#include <algorithm>

#include "game/DayTitle.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

using Tarn::TARNLocalization;

// With 10 days, level 23 is round 23 / 10 + 1 = 3 and day 23 % 10 + 1 = 4.
int32_t Rounds::round(int32_t level, size_t days) {
    if (days == 0 || level < 0) return 1;
    return static_cast<int32_t>(static_cast<size_t>(level) / days) + 1;
}

int32_t Rounds::day(int32_t level, size_t days) {
    // Without days the index just counts on, so level 4 is day 5; a negative level is day 1.
    if (days == 0 || level < 0) return std::max(level, 0) + 1;
    return static_cast<int32_t>(static_cast<size_t>(level) % days) + 1;
}

bool Rounds::opensLaterRound(int32_t level, size_t days) {
    return round(level, days) > 1 && day(level, days) == 1;
}

LevelDef Rounds::twisted(const LevelDef& level, int32_t round) {
    LevelDef out = level;
    if (round <= 1) return out;
    // The twist is applied once, not per round, so round 5 plays like round 2. A speed of 2.0
    // becomes 2.3, and a cone of 165 degrees stops at 170 instead of 173.
    for (HunterDef& hunter : out.hunters) {
        hunter.speed *= HUNTER_SPEED_FACTOR;
        hunter.radar.angle = std::min(hunter.radar.angle + RADAR_WIDER_DEGREES, RADAR_MAX_DEGREES);
    }
    return out;
}

std::string Rounds::title(int32_t level, size_t days) {
    if (round(level, days) <= 1) return dayTitle(level);
    const std::string r = std::to_string(round(level, days));
    const std::string d = std::to_string(day(level, days));
    if (TARNLocalization::CurrentLanguage() == TARNLocalization::STRING_CHINESE)
        return "第 " + r + " 轮 · 第 " + d + " 天";
    return TARNLocalization::getString("round") + " " + r + " · " + TARNLocalization::getString("mission") +
           " " + d;
}

std::string Rounds::roundName(int32_t round) {
    const bool chinese = TARNLocalization::CurrentLanguage() == TARNLocalization::STRING_CHINESE;
    std::string name = chinese ? "第 " + std::to_string(round) + " 轮"
                               : TARNLocalization::getString("round") + " " + std::to_string(round);
    if (round <= 1) return name;
    return name + (chinese ? "：" : ": ") + TARNLocalization::getString("round_twist");
}

} // namespace ghost::game
