/*
 * Turns a finished level's result into lasting bests in the preference store. Recording reads the
 * stored best first, then writes stars and time separately, so a win can improve one and leave the
 * other.
 */
#include "game/LevelRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/PreferenceStore.h"

namespace ghost::game {

namespace {

// Negative seconds become 0, and a time too long for int32_t is held at its maximum, so the cast
// cannot overflow; 12.3456 s gives 12346.
int32_t toMillis(double seconds) {
    const double ms = std::round(std::max(0.0, seconds) * 1000.0);
    return ms >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(ms);
}

} // namespace

LevelRecords::Best LevelRecords::best(const std::string& levelId) const {
    Best best;
    // A hand-edited or damaged value reads as no record rather than as a record to beat.
    const int32_t stars = m_store->getInt(STARS_PREFIX + levelId, 0);
    best.stars = stars >= 0 && stars <= StarRule::MAX_STARS ? stars : 0;
    const int32_t ms = m_store->getInt(TIME_PREFIX + levelId, -1);
    if (ms > 0) best.seconds = ms / 1000.0;
    return best;
}

void LevelRecords::record(const std::string& levelId, const LevelResult& result) {
    if (!result.won) return;
    const Best before = best(levelId);
    const int stars = StarRule::stars(result);
    if (stars > before.stars) m_store->setInt(STARS_PREFIX + levelId, stars);
    // At least 1, because best reads a stored 0 as no time.
    const int32_t ms = std::max(toMillis(result.seconds), 1);
    if (!before.seconds || ms < toMillis(*before.seconds)) m_store->setInt(TIME_PREFIX + levelId, ms);
}

bool LevelRecords::claimThreeStarBonus(const std::string& levelId) {
    const std::string key = BONUS_PREFIX + levelId;
    if (m_store->getInt(key, 0) == 1) return false;
    m_store->setInt(key, 1);
    return true;
}

} // namespace ghost::game
