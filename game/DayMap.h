#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/TextLabel.h"

namespace ghost::game {

/// The map of days in the scene "Map": one tile per day of a round, showing the days won
/// (stars and best time; a tap plays it again), the current day (a tap plays it, as the
/// menu's Play does) and the days still locked. Rounds after the first page with arrows.
/// Reads the stored progress and never writes it.
class DayMap : public Component {
public:
    enum class TileState { Won, Current, Locked };

    struct Tile {
        ObjectRef object;
        ComponentRef<TextLabel> day;
        ComponentRef<TextLabel> detail;
    };

    std::vector<Tile> tiles; ///< one per day of a round, in day order
    ComponentRef<TextLabel> roundLabel;
    ObjectRef previousRound;
    ObjectRef nextRound;
    size_t days = 0; ///< days in a round: the number of level files

    void start() override;

    /// The state of level when the stored level (the one to play next) is stored.
    static TileState stateOf(int32_t level, int32_t stored);
    /// "m:ss" of a time in seconds, rounded down to whole seconds.
    static std::string clock(double seconds);
    /// "★★☆" for stars out of three; empty for none.
    static std::string starText(int stars);

    /// Shows round (1-based), clamped to the rounds reached.
    void showRound(int32_t round);
    int32_t shownRound() const { return m_round; }
    /// A tile's tap: plays its day again when won, the current day when current.
    void open(size_t tile);
    void turnRound(int step) { showRound(m_round + step); }
    void Back();

private:
    int32_t lastRound() const;
    int32_t m_round = 1;
};

} // namespace ghost::game
