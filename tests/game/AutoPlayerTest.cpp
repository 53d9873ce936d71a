#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/AutoPlayer.h"
#include "game/LevelData.h"

namespace ghost::game {
namespace {

constexpr int SHIPPED_LEVELS = 36;

class ShippedLevelTest : public testsupport::GameTest, public ::testing::WithParamInterface<int> {
protected:
    void openLevel(int level) {
        startSdk();
        ASSERT_EQ(shippedLevels().size(), static_cast<size_t>(SHIPPED_LEVELS));
        engine().preferences().setInt("Level", level);
        engine().loadSceneNow("Game");
    }
};

// A person must be able to run to every hunter and every coin; the bot may skip a coin.
TEST_P(ShippedLevelTest, EveryHunterAndCoinCanBeRunTo) {
    const int level = GetParam();
    openLevel(level);
    step(2);
    const NavMesh* mesh = NavigationSystem::of(engine()).mesh();
    ASSERT_TRUE(mesh);
    const LevelDef& def = shippedLevels()[static_cast<size_t>(level)];
    std::vector<Vec2> goals = def.coins;
    for (const auto& hunter : def.hunters)
        goals.push_back(hunter.start);
    Vec3 from{def.ghostStart.x, 0.0f, def.ghostStart.y};
    for (Vec2 goal : goals) {
        std::vector<Vec3> corners;
        bool partial = true;
        EXPECT_TRUE(mesh->findPath(from, {goal.x, 0.0f, goal.y}, corners, &partial).ok() && !partial)
            << def.id << ": no way to [" << goal.x << ", " << goal.y << "]";
    }
}

// Every shipped level must be winnable by someone who only taps; the bot shows it is.
TEST_P(ShippedLevelTest, BotWinsWithinAFewAttempts) {
    const int level = GetParam();
    openLevel(level);
    AutoPlayer bot(engine(), 7 + static_cast<uint64_t>(level));
    bool won = false;
    int attempts = 0;
    for (; attempts < 4 && !won; ++attempts) {
        auto outcomes = bot.play(
            1, [this] { step(); }, {}, 120.0);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].number, level + 1);
        won = outcomes[0].won;
    }
    EXPECT_TRUE(won) << "level " << level + 1 << " was not won in " << attempts << " attempts";
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelTest, ::testing::Range(0, SHIPPED_LEVELS),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return "level" + std::to_string(row.param + 1);
                         });

class AutoPlayerTimeOutTest : public testsupport::GameTest {};

// A level still going at its time-out counts as lost and starts afresh, so one level the bot
// cannot finish does not hold up a run of many; no progress is stored for it.
TEST_F(AutoPlayerTimeOutTest, ALevelPastItsTimeOutIsLostAndStartsAgain) {
    startSdk();
    engine().preferences().setInt("Level", 0);
    engine().loadSceneNow("Game");
    AutoPlayer bot(engine(), 1);
    const double timeOut = 0.5; // far less than the first day takes
    auto outcomes = bot.play(
        2, [this] { step(); }, {}, timeOut);
    ASSERT_EQ(outcomes.size(), 2u);
    for (const LevelOutcome& outcome : outcomes) {
        EXPECT_EQ(outcome.number, 1);
        EXPECT_FALSE(outcome.won);
        EXPECT_GT(outcome.seconds, timeOut);
        EXPECT_LT(outcome.seconds, timeOut + 0.1);
    }
    EXPECT_EQ(engine().preferences().getInt("Level", -1), 0);
}

} // namespace
} // namespace ghost::game
