/*
 * Checks the star rule against a table of level results, comparing both the three separate lines
 * and the star total.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "game/StarRule.h"

namespace ghost::game {
namespace {

TEST(StarRuleTest, EachLineOfTheRuleGivesOneStarAndALossGivesNone) {
    // The result holds, in order, whether the level was won, coins taken, coins in the level, the
    // time and the par time. The lines are the win, all coins and the time under par.
    struct Row {
        const char* what;
        LevelResult result;
        std::array<bool, 3> lines;
    };
    const std::array rows{
        Row{"lost with every coin, fast", {false, 3, 3, 10.0, 40.0}, {false, false, false}},
        Row{"won, a coin left, slow", {true, 2, 3, 50.0, 40.0}, {true, false, false}},
        Row{"won, every coin, slow", {true, 3, 3, 50.0, 40.0}, {true, true, false}},
        Row{"won, a coin left, fast", {true, 0, 3, 12.0, 40.0}, {true, false, true}},
        Row{"won, every coin, fast", {true, 3, 3, 39.9, 40.0}, {true, true, true}},
        Row{"home exactly at par is not under it", {true, 3, 3, 40.0, 40.0}, {true, true, false}},
        Row{"a level without coins gives their star with the win",
            {true, 0, 0, 50.0, 40.0},
            {true, true, false}},
    };
    for (const Row& row : rows) {
        // A loss clears all three lines, even with every coin taken in 10 of 40 seconds.
        EXPECT_EQ(StarRule::lines(row.result), row.lines) << row.what;
        // The total is derived from the row's own lines, so the two cannot disagree: true, false,
        // true gives 2.
        int expected = 0;
        for (bool met : row.lines)
            expected += met ? 1 : 0;
        EXPECT_EQ(StarRule::stars(row.result), expected) << row.what;
    }
}

} // namespace
} // namespace ghost::game
