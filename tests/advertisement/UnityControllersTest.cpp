/*
 * Drives the Unity interstitial, rewarded and banner controllers through the placement API against
 * a scripted Unity client. A test builds a manager with setup(), loads or shows a placement,
 * raises client notices through unityads::script, and steps the headless loop so that they are
 * delivered before anything is checked. Results are read from four places: the controller state,
 * the calls recorded by a listener, the log, and the analytics events. The scripted client's
 * readiness is set apart from its notices, and several tests depend on that split.
 */
#include <array>

#include "networks/unityads/UnityAdsScript.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::AdvertBaseController;
using unityads::ShowResult;

class UnityControllersTest : public AdTest {
protected:
    /// Placements "i" (interstitial, unit "ui") and "r" (rewarded, unit "ur"), plus "b"
    /// (banner, unit "ub").
    AdvertManager& setup(int loadSecond = 0) {
        // loadSecond goes to the "ui" and "ur" units alone; the banner unit keeps the default of
        // unit(), so setup(30) changes nothing for "b".
        return manager(config(Json::array({
            place("i", "Interstitial", "Priority", Json::array({unit("Unity", "ui", loadSecond)})),
            place("r", "RewardVideo", "Priority", Json::array({unit("Unity", "ur", loadSecond)})),
            place("b", "Banner", "Priority", Json::array({unit("Unity", "ub")})),
        })));
    }
    // The result is dereferenced without a check, so setup() must have run and name must be one of
    // the three placements it configures.
    AdvertPlacement& get(const char* name) {
        return *AdvertManager::Instance()->getPlacement(std::string(name));
    }
    // One listener can serve several placements in a test, so its calls show their merged order.
    // It keeps what it has recorded, which is why the table test below uses a new listener for
    // each row.
    RecordingListener game;
};

TEST_F(UnityControllersTest, FullScreenLoadOnlyMarksLoadedAndReadinessIsTheClients) {
    setup();
    AdvertPlacement& i = get("i");
    auto* c = i.controller(0);
    // The controller is first put into STATE_ERROR, so that the later STATE_LOADED can come only
    // from load() and not from the state it started in.
    unityads::script::raiseError("boot");
    headless().step();
    ASSERT_EQ(c->state(), AdvertBaseController::STATE_ERROR);
    // Clearing both records here makes the checks below speak of load() alone, without what setup
    // and the error left behind.
    script().clear();
    log().clear();
    EXPECT_TRUE(i.load({}, &game));
    EXPECT_EQ(c->state(), AdvertBaseController::STATE_LOADED);
    EXPECT_TRUE(log().contains("UnityIntersController adver ID ui source Unity load called"));
    EXPECT_FALSE(log().contains("baseOnRequest"));
    EXPECT_TRUE(script().calls().empty()); // nothing is asked of the client
    EXPECT_FALSE(i.isLoaded());            // the client has no ad for the unit
    // This changes what the client answers but raises no notice. With a load second of 0 that
    // answer is enough for show() to go through.
    unityads::script::setReady("ui", true);
    EXPECT_TRUE(i.show({}, &game));
    EXPECT_EQ(callArgs("unityads", "show"), std::vector<std::string>{"ui"});
}

TEST_F(UnityControllersTest, FinishedShowsMapByResultAndOnlyAFullFinishRewards) {
    struct Row {
        const char* placement;
        const char* unitId;
        ShowResult result;
        std::vector<std::string> game;
        // A null value marks a row that must add no analytics event; otherwise it is the end of
        // the expected event, from its name onwards.
        const char* value;
    };
    const std::array<Row, 6> rows{{
        {"i",
         "ui",
         ShowResult::Finished,
         {"onAdFinished 3 i"},
         "onAdClosed|event-value,AdvertUnityInterstitial Finished"},
        {"i",
         "ui",
         ShowResult::Skipped,
         {"onAdFinished 3 i"},
         "onAdClosed|event-value,AdvertUnityInterstitial Skipped"},
        {"i", "ui", ShowResult::Failed, {}, "onAdFailed|event-value,AdvertUnityInterstitial Failed"},
        {"r",
         "ur",
         ShowResult::Finished,
         {"onAdRewarded 5 r", "onAdFinished 5 r"},
         "onAdClosed|event-value,AdvertUnityInterstitial Finished"},
        {"r",
         "ur",
         ShowResult::Skipped,
         {"onAdFinished 5 r"},
         "onAdClosed|event-value,AdvertUnityInterstitial Skipped"},
        {"r", "other", ShowResult::Finished, {}, nullptr}, // another unit: ignored
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.placement) + " " + unityads::toString(row.result) + " " + row.unitId);
        restart();
        setup();
        RecordingListener listener;
        get(row.placement).load({}, &listener);
        // Counted after load(), so events reported by loading are not taken for the result of the
        // finish notice.
        const size_t before = analytics().size();
        unityads::script::raiseFinish(row.unitId, row.result);
        headless().step();
        EXPECT_EQ(listener.calls, row.game);
        const auto events = analytics();
        if (row.value == nullptr) {
            EXPECT_EQ(events.size(), before);
        } else {
            // This must be an ASSERT: more events than before means at least one, which back()
            // below needs. For a skipped interstitial the text sought is
            // "|event-name,onAdClosed|event-value,AdvertUnityInterstitial Skipped".
            ASSERT_GT(events.size(), before);
            EXPECT_NE(events.back().find(std::string("|event-name,") + row.value), std::string::npos)
                << events.back();
        }
    }
}

TEST_F(UnityControllersTest, NoticesAreFilteredByUnitExceptErrorsWhichReachEveryFullScreenController) {
    setup();
    AdvertPlacement& i = get("i");
    AdvertPlacement& r = get("r");
    i.load({}, &game);
    r.load({}, &game);
    unityads::script::raiseReady("ui");
    unityads::script::raiseStart("ur");
    unityads::script::raiseError("no network");
    headless().step();
    // Both placements were loaded, yet each reports just the notice raised for its own unit: ready
    // for "ui", start for "ur". The error carries no unit and shows up in lastError() and the log,
    // not as a listener call.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"onAdLoaded 3 i", "onAdShowed 5 r"}));
    EXPECT_EQ(i.lastError(), Tarn::OptString("no network"));
    EXPECT_EQ(r.lastError(), Tarn::OptString("no network"));
    EXPECT_TRUE(log().contains("TARNMSG UnityIntersController adver no network"));
    EXPECT_TRUE(log().contains("TARNMSG UnityRewardController adver no network"));
    EXPECT_EQ(get("b").controller(0)->state(), AdvertBaseController::STATE_IDLE);
}

TEST_F(UnityControllersTest, PositiveLoadSecondKeepsAControllerNotReadyUntilItsOwnReadyNotice) {
    setup(30);
    AdvertPlacement& i = get("i");
    unityads::script::setReady("ui", true);
    // With a positive load second the client's own answer does not suffice; the controller waits
    // for a ready notice, which raiseReady() delivers at the next step.
    EXPECT_FALSE(i.isLoaded()); // ready at the client, but no notice since this controller exists
    unityads::script::raiseReady("ui");
    headless().step();
    EXPECT_TRUE(i.isLoaded());
}

TEST_F(UnityControllersTest, BannerLoadsAtTopCentreAndItsCallbacksMapToTheBase) {
    setup();
    AdvertPlacement& b = get("b");
    auto* banner = b.controller(0);
    EXPECT_TRUE(b.load({}, &game));
    EXPECT_EQ(callArgs("unityads", "bannerSetPosition"), std::vector<std::string>{"TopCenter"});
    EXPECT_EQ(callArgs("unityads", "bannerLoad"), std::vector<std::string>{"ub"});
    EXPECT_TRUE(log().contains("UnityBannerController adver ID ub source Unity baseOnRequest"));
    unityads::script::bannerLoaded();
    headless().step();
    EXPECT_TRUE(log().contains("TARNMSG UnityBannerController adver AdvertUnityBanner On Ready"));
    unityads::script::setReady("ub", true);
    EXPECT_TRUE(b.show({}, &game));
    EXPECT_EQ(callArgs("unityads", "bannerShow"), std::vector<std::string>{"ub"});
    EXPECT_TRUE(log().contains("TARNMSG UnityBannerController adver AdvertUnityBanner Show called"));
    unityads::script::bannerShown();
    unityads::script::bannerClicked();
    headless().step();
    EXPECT_TRUE(log().contains("TARNMSG UnityBannerController adver AdvertUnityBanner On Start"));
    // hide() and close() end in the same client call and differ in its argument: "keep" for
    // hide(), "destroy" for close(). The order of the two recorded values below follows from this
    // order.
    EXPECT_TRUE(b.hide());
    EXPECT_TRUE(b.close());
    EXPECT_EQ(callArgs("unityads", "bannerHide"), (std::vector<std::string>{"keep", "destroy"}));
    EXPECT_EQ(banner->state(), AdvertBaseController::STATE_LOADED);
    unityads::script::bannerHidden();
    unityads::script::bannerLoadFailed("no banner fill");
    headless().step();
    // Neither the click nor the failed load adds an entry here. The failure is visible in the log
    // and in analytics instead.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"onAdLoaded 2 b", "onAdShowed 2 b", "onAdFinished 2 b"}));
    EXPECT_TRUE(log().contains("TARNMSG UnityBannerController adver AdvertUnityBanner On Finish"));
    EXPECT_TRUE(log().contains("TARNMSG UnityBannerController adver no banner fill"));
    // The load failure was raised after the hidden notice, so its event is the last one. The
    // onAdClosed event lies further back and has to be searched for.
    EXPECT_EQ(analytics().back(),
              "Unity-Banner reporter,unity|ad-id,ub|event-name,onAdFailed|event-value,no banner fill");
    const auto events = analytics();
    EXPECT_NE(
        std::find(events.begin(), events.end(),
                  "Unity-Banner reporter,unity|ad-id,ub|event-name,onAdClosed|event-value,AdverUnityBanner "
                  "On Finish"),
        events.end());
}

TEST_F(UnityControllersTest, BannerClosedWhileItsLoadIsPendingLoadsAgainLater) {
    setup();
    AdvertPlacement& b = get("b");
    EXPECT_TRUE(b.load({}, &game));
    EXPECT_TRUE(b.close()); // the client drops the pending load with the banner
    // Without close() resetting the pending load, this second request could not be told from a
    // repeat of the first. The two recorded "ub" arguments prove that it reached the client.
    EXPECT_TRUE(b.load({}, &game));
    EXPECT_EQ(callArgs("unityads", "bannerLoad"), (std::vector<std::string>{"ub", "ub"}));
    unityads::script::bannerLoaded();
    headless().step();
    EXPECT_EQ(b.controller(0)->state(), AdvertBaseController::STATE_LOADED);
    // Two loads but a single onAdLoaded: the load dropped by close() is never reported to the
    // listener.
    EXPECT_EQ(game.calls, std::vector<std::string>{"onAdLoaded 2 b"});
}

} // namespace
} // namespace ghost::adtest
