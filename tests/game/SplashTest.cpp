#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "game/Adcontrol.h"
#include "game/Splash.h"
#include "sdk/TARNUtil.h"

namespace ghost::game {
namespace {

using SplashTest = testsupport::GameTest;

TEST_F(SplashTest, WaitsItsDelayThenOpensTheMenuAndStartsTheSdkOnce) {
    engine().loadSceneNow("Splash");
    step();
    EXPECT_EQ(Tarn::TARNUtil::AppRunCount(), 1);
    ASSERT_TRUE(Adcontrol::instance);
    auto* glue = Adcontrol::instance.get();
    headless().advance(1.9);
    EXPECT_EQ(engine().activeSceneName(), "Splash");
    headless().advance(0.2);
    step();
    EXPECT_EQ(engine().activeSceneName(), "Menu");

    // Coming back to the splash: the new copy removes itself and the SDK stays started once.
    engine().loadSceneNow("Splash");
    step(2);
    EXPECT_EQ(Adcontrol::instance.get(), glue);
    EXPECT_EQ(engine().findComponents<Adcontrol>().size(), 1u);
    EXPECT_EQ(Tarn::TARNUtil::AppRunCount(), 1);
}

TEST_F(SplashTest, NoDelayOpensTheMenuInTheNextFrame) {
    engine().loadSceneNow("Shop");
    auto& object = engine().createObject("Splash");
    object.setActive(false);
    object.addComponent<Splash>().delayTime = 0;
    object.setActive(true);
    step(); // the splash starts in this frame
    EXPECT_EQ(engine().activeSceneName(), "Shop");
    step();
    EXPECT_EQ(engine().activeSceneName(), "Menu");
}

} // namespace
} // namespace ghost::game
