/*
 * Plays the level-end scene in a headless engine and checks it through the panel's counters and a
 * recording canvas. Each test begins with reset process state, the scene loaded and one frame
 * stepped. Time then moves only as a test steps frames, either once or until a condition holds.
 */
#include <gtest/gtest.h>

#include "FlagFigures.h"
#include "LevelEndScene.h"
#include "engine/ui/Button.h"
#include "sdk/TARNManager.h"
#include "testing/HeadlessEngine.h"
#include "testing/RecordingCanvas.h"

namespace {

class LevelEndSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ad facade is reached through static calls, so its state could carry over from one
        // test to the next without this reset.
        ghost::testing::resetProcessState();
        studio::registerScenes(m_headless.engine());
        m_headless.engine().loadSceneNow(studio::LEVEL_END_SCENE);
        m_headless.step();
    }
    void TearDown() override { ghost::testing::resetProcessState(); }

    studio::LevelEndPanel& panel() {
        return *m_headless.engine().findObject("Level End")->getComponent<studio::LevelEndPanel>();
    }
    bool pressContinue() {
        // The result is that of the click itself; whether an ad was shown has to be read from
        // adsShown().
        return m_headless.engine().findObject("Continue Button")->getComponent<ghost::Button>()->click();
    }

    ghost::testing::HeadlessEngine m_headless{ghost::testing::HeadlessOptions{
        .identifier = "com.example.studiogame", .assetsDir = STUDIO_ASSETS_DIR}};
};

TEST_F(LevelEndSceneTest, ContinueShowsTheLevelEndInterstitialOnceItFilled) {
    const std::string& placement = Tarn::TARNManager::AD_LEVELEND_INTERTISITIAL;
    ASSERT_TRUE(m_headless.stepUntil([&] { return Tarn::TARNManager::isLoadAdvertment(placement); }));
    ASSERT_TRUE(pressContinue());
    ASSERT_TRUE(m_headless.stepUntil([&] { return panel().adsFinished() == 1; }));
    EXPECT_EQ(panel().adsShown(), 1);
    // The observer heard what the shown ad earned.
    EXPECT_GE(panel().observer().paidEvents(), 1);
    EXPECT_GT(panel().observer().revenueMicros(), 0);
}

TEST_F(LevelEndSceneTest, ContinueBeforeAnyFillShowsNothing) {
    pressContinue();
    m_headless.step();
    EXPECT_EQ(panel().adsShown(), 0);
}

TEST_F(LevelEndSceneTest, TheStudiosOwnFigureIsDrawnThroughTheEnginesFigureSets) {
    ghost::testing::RecordingCanvas canvas;
    const auto undrawn = ghost::testing::drawFigures(m_headless.engine(), canvas, {1280.0f, 720.0f});
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(undrawn.empty()) << undrawn.front();
    EXPECT_EQ(canvas.count("line"), 1u) << "the pole";
    EXPECT_EQ(canvas.count("fillConvex"), 1u) << "the pennant";
    EXPECT_EQ(m_headless.engine().app().identifier(), "com.example.studiogame");
}

} // namespace
