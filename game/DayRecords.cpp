/*
 * Keeps two integers per level, the stars and the best time in milliseconds, under keys built from
 * the level number. record reads through best first and writes each value only where it beats the
 * kept one, so the stars and the time may come from different wins.
 */
#include "game/DayRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"

namespace ghost::game {

namespace {

std::string starsKey(int32_t level) {
    return "day_stars_" + std::to_string(level);
}

/// Times are kept in whole milliseconds: the store holds integers.
std::string timeKey(int32_t level) {
    return "day_best_ms_" + std::to_string(level);
}

} // namespace

void DayRecords::record(int32_t level, int stars, double seconds) {
    if (level < 0) {
        Log::error("DayRecords no record for negative level " + std::to_string(level));
        return;
    }
    const DayBest kept = best(level);
    const int clamped = std::clamp(stars, 0, MAX_STARS);
    if (clamped > kept.stars) m_store->setInt(starsKey(level), clamped);
    // The longest time whose milliseconds fit in 32 bits, 2147483.647 seconds; a non-finite time
    // is replaced by it.
    const double limit = std::numeric_limits<int32_t>::max() / 1000.0;
    const double safe = std::isfinite(seconds) ? std::clamp(seconds, 0.0, limit) : limit;
    if (!kept.seconds || safe < *kept.seconds)
        m_store->setInt(timeKey(level), static_cast<int32_t>(std::lround(safe * 1000.0)));
}

DayBest DayRecords::best(int32_t level) const {
    DayBest out;
    if (level < 0) return out;
    // -1 marks a missing time, since 0 ms is a valid one.
    const int32_t ms = m_store->getInt(timeKey(level), -1);
    if (ms >= 0) out.seconds = ms / 1000.0;
    const int32_t stars = m_store->getInt(starsKey(level), 0);
    // Stars count only beside a stored time, because the time is what marks a day as won.
    if (out.won() && stars > 0 && stars <= MAX_STARS) out.stars = stars;
    return out;
}

std::vector<std::string> DayRecords::keysOf(int32_t level) {
    return {starsKey(level), timeKey(level)};
}

} // namespace ghost::game
