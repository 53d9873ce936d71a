#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "game/AutoPlayer.h"
#include "game/LevelData.h"

namespace ghost::game {
namespace {

constexpr int SHIPPED_LEVELS = 12;

class ShippedLevelTest : public testsupport::GameTest, public ::testing::WithParamInterface<int> {};

// Every shipped level must be winnable by someone who only taps; the bot shows it is.
TEST_P(ShippedLevelTest, BotWinsWithinAFewAttempts) {
    startSdk();
    ASSERT_EQ(shippedLevels().size(), static_cast<size_t>(SHIPPED_LEVELS));
    const int level = GetParam();
    engine().preferences().setInt("Level", level);
    engine().loadSceneNow("Game");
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

} // namespace
} // namespace ghost::game
