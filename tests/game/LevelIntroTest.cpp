/*
 * Checks the band that names a level when it opens: once in the running scene, for its text and
 * how long it shows, and then through LevelIntro::text alone, in two languages.
 */
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "game/GameManager.h"
#include "game/LevelData.h"
#include "game/LevelIntro.h"

namespace ghost::game {
namespace {

using LevelIntroTest = testsupport::GameTest;

TEST_F(LevelIntroTest, LevelOpensWithItsDayNameAndGoalForAMoment) {
    // The stored level counts from 0, so 2 reads as day 3.
    engine().preferences().setInt("Level", 2);
    engine().loadSceneNow("Game");
    step(2);
    GameObject* band = engine().findObject("Level Intro");
    ASSERT_TRUE(band);
    EXPECT_TRUE(band->activeSelf());
    EXPECT_EQ(band->findChild("Level Intro Text")->getComponent<TextLabel>()->text(),
              "Day 3 - Two of them: spook 2 hunters");
    headless().advance(LevelIntro::SHOW_SECONDS + 0.1);
    EXPECT_FALSE(band->activeSelf());
}

TEST_F(LevelIntroTest, NamesComeFromTheTextTablesInEitherLanguageAndElseFromTheFile) {
    LevelDef custom;
    custom.id = "moonlit";
    custom.title = "Moonlit";
    // One hunter selects the singular wording, without a number.
    custom.hunters.resize(1);
    EXPECT_EQ(LevelIntro::text(39, custom), "Day 40 - Moonlit: spook the hunter");
    EXPECT_EQ(LevelIntro::text(0, shippedLevels().front()), "Day 1 - First steps: spook the hunter");

    ghost::testing::HeadlessOptions chinese;
    chinese.language = SystemLanguage::Chinese;
    // Replaces the engine to change the language; custom is a plain value and outlives it.
    start(chinese);
    EXPECT_EQ(LevelIntro::text(2, shippedLevels()[2]), "第 3 天 - 两个猎人：吓跑 2 个猎人");
    EXPECT_EQ(LevelIntro::text(39, custom), "第 40 天 - Moonlit：吓跑这个猎人");
}

} // namespace
} // namespace ghost::game
