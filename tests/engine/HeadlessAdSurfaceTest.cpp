/*
 * Shows full-screen ads on the headless surface and compares the order of their callbacks, written
 * to a log of strings, with the expected one. The surface measures an ad's duration in engine
 * frame time, so the tests move it with HeadlessEngine::advance instead of waiting. The current
 * surface is process-wide, which is why the fixture resets the process state before and after a
 * test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdSurface.h"
#include "engine/ads/HeadlessAdSurface.h"
#include "testing/HeadlessEngine.h"

namespace ghost::ads {
namespace {

class HeadlessAdSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ghost::testing::resetProcessState(); }
    void TearDown() override { ghost::testing::resetProcessState(); }

    // Builds a three-second ad whose callbacks write to log. They hold log by reference, so it
    // must outlive any callback the surface may still make; unit is copied into them.
    FullScreenAd ad(FullScreenKind kind, std::vector<std::string>& log, const std::string& unit = "u") {
        FullScreenAd a;
        a.network = "AdMob";
        a.unitId = unit;
        a.kind = kind;
        a.durationSeconds = 3.0;
        a.onOpened = [&log, unit] { log.push_back("opened " + unit); };
        a.onRewardGranted = [&log, unit] { log.push_back("reward " + unit); };
        a.onClosed = [&log, unit] { log.push_back("closed " + unit); };
        return a;
    }
};

TEST_F(HeadlessAdSurfaceTest, ClosesByItselfAfterItsDurationOfFrameTime) {
    ghost::testing::HeadlessEngine headless;
    std::vector<std::string> log;
    currentSurface().showFullScreen(ad(FullScreenKind::Interstitial, log));
    EXPECT_EQ(log, (std::vector<std::string>{"opened u"}));
    EXPECT_TRUE(fullScreenAdShowing());
    // 2.9 s is just short of the 3 s duration; the further 0.2 s makes 3.1 and closes the ad.
    headless.advance(2.9);
    EXPECT_TRUE(fullScreenAdShowing());
    headless.advance(0.2);
    EXPECT_FALSE(fullScreenAdShowing());
    EXPECT_EQ(log, (std::vector<std::string>{"opened u", "closed u"})) << "an interstitial grants no reward";
}

TEST_F(HeadlessAdSurfaceTest, RewardedVideoGrantsItsRewardBeforeClosingUnlessClosedEarly) {
    ghost::testing::HeadlessEngine headless;
    std::vector<std::string> log;
    HeadlessAdSurface surface;
    surface.showFullScreen(ad(FullScreenKind::Rewarded, log, "full"));
    headless.advance(3.1);
    surface.showFullScreen(ad(FullScreenKind::Rewarded, log, "early"));
    // Closed with no frame time passed, so the log has no "reward early".
    surface.closeFullScreen();
    EXPECT_EQ(log, (std::vector<std::string>{"opened full", "reward full", "closed full", "opened early",
                                             "closed early"}));
}

TEST_F(HeadlessAdSurfaceTest, ASecondFullScreenAdWhileOneIsUpClosesAtOnce) {
    ghost::testing::HeadlessEngine headless;
    std::vector<std::string> log;
    HeadlessAdSurface surface;
    surface.showFullScreen(ad(FullScreenKind::Interstitial, log, "first"));
    surface.showFullScreen(ad(FullScreenKind::Interstitial, log, "second"));
    // The refused ad gets onClosed without onOpened, so whoever waits for its end is still told,
    // and the first ad stays up.
    EXPECT_EQ(log, (std::vector<std::string>{"opened first", "closed second"}));
    EXPECT_TRUE(surface.fullScreenAdShowing());
}

TEST_F(HeadlessAdSurfaceTest, TheFrontEndsSurfaceTakesOverAndNullRestoresTheHeadlessOne) {
    struct Counting : AdSurface {
        int fullScreen = 0;
        void showFullScreen(FullScreenAd) override { ++fullScreen; }
        bool fullScreenAdShowing() const override { return fullScreen > 0; }
        void showBanner(const std::string&, const std::string&, BannerEdge) override {}
        void hideBanner(const std::string&, const std::string&) override {}
        void removeBanner(const std::string&, const std::string&) override {}
    };
    auto front = std::make_shared<Counting>();
    setCurrentSurface(front);
    std::vector<std::string> log;
    currentSurface().showFullScreen(ad(FullScreenKind::Interstitial, log));
    EXPECT_EQ(front->fullScreen, 1);
    EXPECT_TRUE(fullScreenAdShowing());
    setCurrentSurface(nullptr);
    // The free function asks whichever surface is current, so the answer changes from the front
    // end's true to false with the swap.
    EXPECT_FALSE(fullScreenAdShowing());
    EXPECT_NE(dynamic_cast<HeadlessAdSurface*>(&currentSurface()), nullptr);
}

TEST_F(HeadlessAdSurfaceTest, AnAdLeftUpByAnEngineThatHasGoneIsClosedByTheNextShow) {
    std::vector<std::string> log;
    // Declared outside the block so that it outlives the first engine and still holds the ad when
    // that engine is gone.
    HeadlessAdSurface surface;
    {
        ghost::testing::HeadlessEngine first;
        surface.showFullScreen(ad(FullScreenKind::Interstitial, log, "stranded"));
    }
    ghost::testing::HeadlessEngine second;
    // The stranded ad is closed before the new one opens; without that, the new one would be
    // turned away as a second ad.
    surface.showFullScreen(ad(FullScreenKind::Interstitial, log, "next"));
    second.advance(3.1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"opened stranded", "closed stranded", "opened next", "closed next"}));
}

TEST_F(HeadlessAdSurfaceTest, WithoutAnEngineTheAdClosesAtOnce) {
    std::vector<std::string> log;
    HeadlessAdSurface surface;
    surface.showFullScreen(ad(FullScreenKind::Rewarded, log));
    // With no frames to count the duration, the whole sequence runs inside showFullScreen, and the
    // reward is still granted.
    EXPECT_EQ(log, (std::vector<std::string>{"opened u", "reward u", "closed u"}));
    EXPECT_FALSE(surface.fullScreenAdShowing());
}

} // namespace
} // namespace ghost::ads
