#include <gtest/gtest.h>

#include "LevelEndScene.h"
#include "engine/ui/Button.h"
#include "sdk/TARNManager.h"
#include "testing/HeadlessEngine.h"

namespace {

class LevelEndSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        return m_headless.engine().findObject("Continue Button")->getComponent<ghost::Button>()->click();
    }

    ghost::testing::HeadlessEngine m_headless{
        ghost::testing::HeadlessOptions{.assetsDir = STUDIO_ASSETS_DIR}};
};

TEST_F(LevelEndSceneTest, ContinueShowsTheLevelEndInterstitialOnceItFilled) {
    const std::string& placement = Tarn::TARNManager::AD_LEVELEND_INTERTISITIAL;
    ASSERT_TRUE(m_headless.stepUntil([&] { return Tarn::TARNManager::isLoadAdvertment(placement); }));
    ASSERT_TRUE(pressContinue());
    ASSERT_TRUE(m_headless.stepUntil([&] { return panel().adsFinished() == 1; }));
    EXPECT_EQ(panel().adsShown(), 1);
}

TEST_F(LevelEndSceneTest, ContinueBeforeAnyFillShowsNothing) {
    pressContinue();
    m_headless.step();
    EXPECT_EQ(panel().adsShown(), 0);
}

} // namespace
