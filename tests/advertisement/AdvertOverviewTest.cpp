/*
 * Checks the snapshot that AdvertManager::inspect() gives of placements, their controllers,
 * vendors and show pacing. The tests load, show and fail ads through the Admob script, move the
 * headless clock by fixed steps and compare counters and remaining times with those steps.
 * Inspecting must itself change nothing: it writes no log line and does not collect the pacing
 * parameters.
 */
#include "sdk/TARNManager.h"
#include "sdk/advertisement/Admob/AdvertAdmobInterstitialController.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::AdvertInspection;
using Tarn::advertisement::Admob::AdvertAdmobInterstitialController;

class AdvertOverviewTest : public AdTest {
protected:
    // levelend_it is configured first but is found at index 1 of the inspection, after
    // banner_position, so the tests index by the inspection's order. The 60 given to the Admob
    // unit is the expiry in seconds that they count down from.
    AdvertPlacement& levelEnd() {
        auto& m = manager(config(Json::array(
            {place("levelend_it", "Interstitial", "Rotate",
                   Json::array({unit("Admob", "unit-a", 60, 1), unit("Unity", "unit-u", 0, 0)})),
             place("banner_position", "Banner", "Priority", Json::array({unit("TopOn", "unit-t")}))})));
        return *m.getPlacement(std::string("levelend_it"));
    }
    // Look the ad up again for each event, since a show replaces it. The reference cast throws
    // std::bad_cast if the first controller is not the Admob one.
    const std::shared_ptr<admob::InterstitialAd>& admobAd(AdvertPlacement& p) {
        return dynamic_cast<AdvertAdmobInterstitialController&>(*p.controller(0)).interstitial();
    }
};

TEST_F(AdvertOverviewTest, BeforeTheManagerNothingIsReadyAndNothingIsLogged) {
    log().clear();
    const AdvertInspection seen = AdvertManager::inspect();
    EXPECT_FALSE(seen.ready);
    EXPECT_TRUE(seen.placements.empty());
    EXPECT_TRUE(log().lines().empty()) << "inspecting writes no line";
}

TEST_F(AdvertOverviewTest, CountsRequestsFillsShowsAndFailuresWithTimes) {
    AdvertPlacement& p = levelEnd();
    p.load({}, nullptr);
    // Two seconds pass between request and fill. They appear as the fill time but do not shorten
    // the expiry, which still has its full 60 seconds because it counts from the fill.
    headless().advance(2.0);
    admob::script::raiseLoaded(admobAd(p));
    deliver();

    AdvertInspection seen = AdvertManager::inspect();
    ASSERT_TRUE(seen.ready);
    ASSERT_EQ(seen.placements.size(), 2u);
    const auto& placement = seen.placements[1];
    EXPECT_EQ(placement.name, "levelend_it");
    EXPECT_EQ(placement.type, "Interstitial");
    EXPECT_EQ(placement.playModel, "Rotate");
    ASSERT_EQ(placement.controllers.size(), 2u);
    const auto& admob = placement.controllers[0];
    EXPECT_EQ(admob.network, "Admob");
    EXPECT_EQ(admob.unitId, "unit-a");
    EXPECT_EQ(admob.state, "loaded");
    EXPECT_EQ(admob.loads, 1);
    EXPECT_NEAR(admob.lastFillSeconds, 2.0, 0.05);
    EXPECT_NEAR(admob.expirySecondsLeft, 60.0, 0.05);
    EXPECT_EQ(placement.controllers[1].network, "Unity");

    headless().advance(10.0);
    // Needs a new inspection, because the one taken above keeps its old values: 60 minus 10 leaves
    // 50.
    EXPECT_NEAR(AdvertManager::inspect().placements[1].controllers[0].expirySecondsLeft, 50.0, 0.1);

    ASSERT_TRUE(p.show({}, nullptr));
    admob::script::raiseOpening(admobAd(p));
    deliver();
    // One show per load: the shown ad is replaced by a fresh request, which fails.
    admob::script::raiseFailedToLoad(admobAd(p), "no fill");
    deliver();
    const auto after = AdvertManager::inspect().placements[1].controllers[0];
    EXPECT_EQ(after.shows, 1);
    EXPECT_EQ(after.loads, 2);
    EXPECT_EQ(after.failures, 1);
    EXPECT_EQ(after.state, "error");
    EXPECT_NE(after.lastError.find("no fill"), std::string::npos) << after.lastError;
    // Only ten seconds have passed since the first fill, so the negative value is no elapsed
    // expiry; it goes with a controller that has no filled ad.
    EXPECT_LT(after.expirySecondsLeft, 0.0);
}

TEST_F(AdvertOverviewTest, VendorsShowNoAppKeyAndPacingShowsTheCoolingLeft) {
    // The lowest level is given as text and the other two as numbers; all three must come out as
    // integers.
    Tarn::TARNManager::readGbConfig(std::string(R"({"advertparam_levelend_it_lowerlevel":"2",
        "advertparam_levelend_it_levelinterval":3,"advertparam_levelend_it_levelcoolingtime":30})"));
    levelEnd();
    AdvertInspection seen = AdvertManager::inspect();
    for (const auto& v : seen.vendors) {
        if (v.name == "TopOn") {
            EXPECT_EQ(v.appId, "topon-app|" + std::string(14, '*'));
        }
    }
    EXPECT_EQ(seen.pacing.placement, "levelend_it");
    EXPECT_EQ(seen.pacing.lowestLevel, 2);
    EXPECT_EQ(seen.pacing.levelInterval, 3);
    EXPECT_EQ(seen.pacing.coolingSeconds, 30);
    // The counter reads -1 as long as the pacing parameters have not been collected.
    EXPECT_EQ(seen.pacing.intervalCounter, -1);
    EXPECT_FALSE(Tarn::TARNManager::m_advertParam) << "inspecting does not collect the pacing parameters";

    Tarn::TARNManager::ifAdvertShowCooled("levelend_it");
    Tarn::TARNManager::setAdvertShowCoolingTime("levelend_it");
    headless().advance(10.0);
    // Ten of the 30 seconds are over, yet 21 are left, one more than plain subtraction gives.
    EXPECT_EQ(AdvertManager::inspect().pacing.coolingSecondsLeft, 21);
    headless().advance(30.0);
    // After 40 seconds in all, the remainder stops at zero instead of turning negative.
    EXPECT_EQ(AdvertManager::inspect().pacing.coolingSecondsLeft, 0);
}

} // namespace
} // namespace ghost::adtest
