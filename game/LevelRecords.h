#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/StarRule.h"

namespace ghost {
class PreferenceStore;
}

namespace ghost::game {

/// The best a player did on each level, kept in the preference store under the level's id
/// ("best_stars.level05", "best_time.level05" in milliseconds), and whether the bonus of its
/// first three-star win was paid ("three_star_paid.level05"). Main thread only.
class LevelRecords {
public:
    static constexpr const char* STARS_PREFIX = "best_stars.";
    static constexpr const char* TIME_PREFIX = "best_time.";
    static constexpr const char* BONUS_PREFIX = "three_star_paid.";

    struct Best {
        int stars = 0;                 ///< 0: never won
        std::optional<double> seconds; ///< [Units: s] the fastest win; none before one
    };

    explicit LevelRecords(PreferenceStore& store) : m_store(&store) {}

    Best best(const std::string& levelId) const;
    /// Keeps the result's stars and time where they beat the best; a loss changes nothing.
    void record(const std::string& levelId, const LevelResult& result);
    /// True only the first time a level's three stars are claimed; then it is stored.
    bool claimThreeStarBonus(const std::string& levelId);

private:
    PreferenceStore* m_store;
};

} // namespace ghost::game
