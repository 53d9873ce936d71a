/*
 * Checks what is remembered of each level's wins, against a real preference store in a temporary
 * directory. The records go in through LevelRecords, except where a test writes damaged values
 * straight to the store.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/PreferenceStore.h"
#include "game/LevelRecords.h"
#include "testing/TempDir.h"

namespace ghost::game {
namespace {

class LevelRecordsTest : public ::testing::Test {
protected:
    // The order matters: the store needs the directory's path and the records need the store. They
    // are destroyed in reverse, so the store goes before its directory.
    ghost::testing::TempDir dir;
    PreferenceStore store{dir.path() / "prefs.db"};
    LevelRecords records{store};
};

TEST_F(LevelRecordsTest, KeepsTheMostStarsAndTheFastestWinApartAndIgnoresLosses) {
    EXPECT_EQ(records.best("level03").stars, 0);
    EXPECT_FALSE(records.best("level03").seconds);

    records.record("level03", {true, 3, 3, 50.0, 40.0}); // two stars, slow
    records.record("level03", {true, 1, 3, 30.0, 40.0}); // two stars, faster
    records.record("level03", {false, 3, 3, 5.0, 40.0}); // a loss is no record
    records.record("level03", {true, 0, 3, 60.0, 40.0}); // one star, slowest
    const LevelRecords::Best best = records.best("level03");
    // The last win earned one star, so the result is neither the latest nor a sum.
    EXPECT_EQ(best.stars, 2);
    ASSERT_TRUE(best.seconds);
    EXPECT_DOUBLE_EQ(*best.seconds, 30.0);
    EXPECT_EQ(records.best("level04").stars, 0) << "each level keeps its own";
}

TEST_F(LevelRecordsTest, ThreeStarBonusIsClaimedOncePerLevel) {
    EXPECT_TRUE(records.claimThreeStarBonus("level01"));
    EXPECT_FALSE(records.claimThreeStarBonus("level01"));
    EXPECT_TRUE(records.claimThreeStarBonus("level02"));
}

TEST_F(LevelRecordsTest, ADamagedRecordReadsAsNone) {
    // 99 is beyond three stars and a time cannot be negative.
    store.setInt(std::string(LevelRecords::STARS_PREFIX) + "level01", 99);
    store.setInt(std::string(LevelRecords::TIME_PREFIX) + "level01", -5);
    EXPECT_EQ(records.best("level01").stars, 0);
    EXPECT_FALSE(records.best("level01").seconds);
}

} // namespace
} // namespace ghost::game
