#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ghost {
class PreferenceStore;
}

namespace ghost::game {

/// The best a player did on one day: the most stars and the shortest winning time.
struct DayBest {
    int stars = 0;                 ///< 0 to MAX_STARS; 0 also when none were recorded yet
    std::optional<double> seconds; ///< the shortest won time; none: never won
    bool won() const { return seconds.has_value(); }
};

/// Keeps each day's best stars and best time in the preference store, by level index (0-based,
/// rounds after the first count on: day 1 of the second round is index 36). It knows nothing of
/// how stars are earned: whoever ends a level says how many it gave. Main thread only.
class DayRecords {
public:
    static constexpr int MAX_STARS = 3;

    explicit DayRecords(PreferenceStore& store) : m_store(&store) {}

    /// A won level: keeps stars (clamped to 0..MAX_STARS) and seconds (>= 0) where they beat
    /// what is kept. A negative level is refused with one log line.
    void record(int32_t level, int stars, double seconds);
    /// What is kept for level; a day never won has no time and no stars. A damaged value
    /// reads as absent.
    DayBest best(int32_t level) const;
    /// The preference keys that hold level's record.
    static std::vector<std::string> keysOf(int32_t level);

private:
    PreferenceStore* m_store;
};

} // namespace ghost::game
