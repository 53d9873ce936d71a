/*
 * Drives the AdMob banner, interstitial and rewarded controllers against a scripted client. Most
 * tests build a one-unit placement, raise client events by hand, deliver them with a frame, and
 * then compare the game's callbacks, the log lines, the analytics events and the client calls. Two
 * tables cover the unit ids and the event handlers row by row, each row in a fresh process. The
 * remaining tests follow whole lifecycles: closing, replacing an ad, reloading after a show, and
 * an event that arrives after its controller has gone.
 */
#include <array>
#include <functional>

#include "sdk/advertisement/Admob/AdvertAdmobBannerController.h"
#include "sdk/advertisement/Admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/Admob/AdvertAdmobRewardedVideoController.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::AdvertBaseController;
using Tarn::advertisement::Admob::AdvertAdmobBannerController;
using Tarn::advertisement::Admob::AdvertAdmobInterstitialController;
using Tarn::advertisement::Admob::AdvertAdmobRewardedVideoController;

class AdmobControllersTest : public AdTest {
protected:
    /// A placement "p" of the given type with one AdMob unit "unit-a".
    AdvertPlacement& placement(const char* type, bool ifDebug = false, int showTimes = 0) {
        // The manager has to exist before the placement can be looked up. The placement is already
        // loading when it is returned, so tests start with one client object made and one request
        // under way.
        auto& m = manager(config(Json::array({place("p", type, "Priority",
                                                    Json::array({unit("Admob", "unit-a", 0, showTimes)}))})),
                          ifDebug);
        AdvertPlacement* p = m.getPlacement(std::string("p"));
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(p->controllerCount(), 1u);
        p->load({}, &game);
        return *p;
    }
    // Fetches the placement's first controller as the wanted type. The cast doubles as a check
    // that the configured ad type produced that class.
    template <class T> T& controller(AdvertPlacement& p) {
        auto* c = dynamic_cast<T*>(p.controller(0));
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Lives in the fixture, so it outlasts the placements that were given its address. restart()
    // does not empty it, and the table tests that restart therefore do not read it.
    RecordingListener game;
};

TEST_F(AdmobControllersTest, DebugModeUsesThePublicTestUnitsEverywhere) {
    struct Row {
        const char* type;
        bool debug;
        const char* create;
        const char* unit;
        const char* loadLine; // followed by the unit
    };
    // The first three rows configure "unit-a" but expect it to be replaced in debug mode. The last
    // one is the counterpart: without debug the configured unit goes through.
    const std::array<Row, 4> rows{{
        {"Banner", true, "createBannerView", "ca-app-pub-3940256099942544/6300978111",
         "TARNMSG AdmobBannerController TARNAdAdmobBannerController show with "},
        {"Interstitial", true, "createInterstitialAd", "ca-app-pub-3940256099942544/1033173712",
         "TARNMSG AdmobIntersController TARNAdAdmobInterstitialController load with "},
        {"RewardVideo", true, "createRewardedAd", "ca-app-pub-3940256099942544/1033173712",
         "TARNMSG AdmobRewaredController TARNAdAdmobRewardVideoController load with "},
        {"RewardVideo", false, "createRewardedAd", "unit-a",
         "TARNMSG AdmobRewaredController TARNAdAdmobRewardVideoController load with "},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + (row.debug ? " debug" : ""));
        restart();
        placement(row.type, row.debug);
        const auto created = callArgs("admob", row.create);
        ASSERT_EQ(created.size(), 1u);
        // A banner's arguments continue with size and position after the unit, so only the part
        // before the first comma is compared. Where there is no comma, find() yields npos and
        // substr() keeps the whole string.
        EXPECT_EQ(created[0].substr(0, created[0].find(',')), row.unit);
        // The request is the last event at this point, because nothing has been raised on the
        // client yet.
        EXPECT_NE(analytics().back().find(std::string("|ad-id,") + row.unit + "|event-name,request"),
                  std::string::npos);
        // Exactly one line, so a load that was logged twice would fail as well.
        EXPECT_EQ(log().count(std::string(row.loadLine) + row.unit), 1u);
    }
}

// Raises each client event once on a freshly loading placement and checks three things: one
// analytics event with the right tail, at most one line from the controller itself, and that
// line's severity.
TEST_F(AdmobControllersTest, EveryEventWritesItsLineAndReachesTheBaseOnce) {
    using Raise = std::function<void(AdvertPlacement&)>;
    // The client object is looked up when the row runs, not when the table is built, because
    // restart() and placement() make a new one for each row. The cast to a reference throws if the
    // controller has another type.
    const auto inter = [](AdvertPlacement& p) {
        return dynamic_cast<AdvertAdmobInterstitialController&>(*p.controller(0)).interstitial();
    };
    const auto rewarded = [](AdvertPlacement& p) {
        return dynamic_cast<AdvertAdmobRewardedVideoController&>(*p.controller(0)).rewardedAd();
    };
    struct Row {
        const char* type;
        Raise raise;
        const char* line; // nullptr: the handler writes no line of its own
        Severity severity;
        const char* event; // the analytics tail after "event-name,"
    };
    // Both failure kinds, to load and to show, end as "onAdFailed" with the message as the value.
    // Leaving the application counts as the click. Both banner rows have no line of their own, so
    // only the analytics event shows that the handler ran.
    const std::vector<Row> rows{
        {"Banner",
         [](AdvertPlacement& p) {
             admob::script::raiseLoaded(
                 dynamic_cast<AdvertAdmobBannerController&>(*p.controller(0)).bannerView());
         },
         nullptr, Severity::Message, "onAdReady"},
        {"Banner",
         [](AdvertPlacement& p) {
             admob::script::raiseOpening(
                 dynamic_cast<AdvertAdmobBannerController&>(*p.controller(0)).bannerView());
         },
         nullptr, Severity::Message, "onAdShow"},
        {"Interstitial", [&](AdvertPlacement& p) { admob::script::raiseLoaded(inter(p)); },
         "TARNMSG AdmobIntersController Interstitial onInteractionAdLoad", Severity::Message, "onAdReady"},
        {"Interstitial", [&](AdvertPlacement& p) { admob::script::raiseFailedToLoad(inter(p), "no fill"); },
         "TARNMSG AdmobIntersController Interstitial onError message no fill", Severity::Error,
         "onAdFailed|event-value,no fill"},
        {"Interstitial", [&](AdvertPlacement& p) { admob::script::raiseOpening(inter(p)); },
         "TARNMSG AdmobIntersController Interstitial onAdShow", Severity::Message, "onAdShow"},
        {"Interstitial", [&](AdvertPlacement& p) { admob::script::raiseClosed(inter(p)); },
         "TARNMSG AdmobIntersController Interstitial onAdClosed", Severity::Message,
         "onAdClosed|event-value,AdClosed"},
        {"Interstitial", [&](AdvertPlacement& p) { admob::script::raiseLeavingApplication(inter(p)); },
         "TARNMSG AdmobIntersController Interstitial onAdLeftApplication", Severity::Message, "onAdClick"},
        {"RewardVideo", [&](AdvertPlacement& p) { admob::script::raiseLoaded(rewarded(p)); },
         "TARNMSG AdmobRewaredController RewardVideo onInteractionAdLoad", Severity::Message, "onAdReady"},
        {"RewardVideo", [&](AdvertPlacement& p) { admob::script::raiseFailedToLoad(rewarded(p), "no fill"); },
         "TARNMSG AdmobRewaredController RewardVideo onError message no fill", Severity::Error,
         "onAdFailed|event-value,no fill"},
        {"RewardVideo", [&](AdvertPlacement& p) { admob::script::raiseOpening(rewarded(p)); },
         "TARNMSG AdmobRewaredController Rewardvideo onAdShow", Severity::Message, "onAdShow"},
        {"RewardVideo", [&](AdvertPlacement& p) { admob::script::raiseFailedToShow(rewarded(p), "busy"); },
         "TARNMSG AdmobRewaredController Rewardvideo onErrorShow message busy", Severity::Error,
         "onAdFailed|event-value,busy"},
        {"RewardVideo",
         [&](AdvertPlacement& p) {
             admob::script::raiseUserEarnedReward(rewarded(p), admob::Reward{"coins", 10});
         },
         "TARNMSG AdmobRewaredController Rewardvideo onAdReward", Severity::Message, "onAdRewarded"},
        {"RewardVideo", [&](AdvertPlacement& p) { admob::script::raiseClosed(rewarded(p)); },
         "TARNMSG AdmobRewaredController Rewardvideo onAdClosed", Severity::Message,
         "onAdClosed|event-value,AdClosed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.event);
        restart();
        AdvertPlacement& p = placement(row.type);
        // Loading has already written its own lines and a "request" event. Clearing the log
        // removes both, which is why exactly one event is expected below.
        log().clear();
        row.raise(p);
        deliver();
        const auto events = analytics();
        ASSERT_EQ(events.size(), 1u);
        // 12 is the length of "|event-name,", so the comparison starts right behind it and
        // includes a value if there is one: "onAdFailed|event-value,no fill".
        EXPECT_EQ(events.back().substr(events.back().find("|event-name,") + 12), row.event);
        std::vector<CaptureSink::Entry> own;
        // Keeps the vendor controllers' own lines. Those of the base start with "TARNMSG
        // AdvertBaseController" and the analytics lines with "TARNMSG TARNUnityReport", so neither
        // matches.
        for (const auto& e : log().entries())
            if (e.text.find("TARNMSG Admob") != std::string::npos) own.push_back(e);
        if (row.line == nullptr) {
            EXPECT_TRUE(own.empty());
        } else {
            ASSERT_EQ(own.size(), 1u);
            // Compared from "TARNMSG " to the end, so whatever the log puts in front does not
            // matter, while extra text behind the message would fail.
            EXPECT_EQ(own[0].text.substr(own[0].text.find("TARNMSG ")), row.line);
            EXPECT_EQ(own[0].severity, row.severity);
        }
    }
}

TEST_F(AdmobControllersTest, BannerIsAStandardBottomViewThatShowsHidesAndClosesOnlyWhileItExists) {
    auto& m = manager(
        config(Json::array({place("p", "Banner", "Priority", Json::array({unit("Admob", "unit-a")}))})));
    AdvertPlacement& p = *m.getPlacement(std::string("p"));
    // Taken before the first load, so the controller exists without a view.
    auto& banner = controller<AdvertAdmobBannerController>(p);
    EXPECT_FALSE(banner.show({}, nullptr)); // ready by the banner rule, but no view yet

    p.load({}, &game);
    EXPECT_EQ(callArgs("admob", "createBannerView"), std::vector<std::string>{"unit-a,320x50,Bottom"});
    EXPECT_TRUE(log().contains("TARNMSG AdmobBannerController TARNAdAdmobBannerController show with unit-a"));
    EXPECT_TRUE(p.show({}, &game)); // before *loaded*: the banner does not wait
    EXPECT_TRUE(p.hide());
    EXPECT_TRUE(p.show({}, &game));
    // Showing twice and hiding in between reuse the one view; neither starts another request.
    EXPECT_EQ(calls("admob", "loadAd"), 1u);
    EXPECT_EQ(callArgs("admob", "show"), (std::vector<std::string>{"banner,unit-a", "banner,unit-a"}));
    EXPECT_EQ(calls("admob", "hide"), 1u);

    // The first close destroys the view. From then on close, hide and show all report false, and
    // the destroy count stays at one because there is nothing left to destroy.
    EXPECT_TRUE(banner.close());
    EXPECT_FALSE(banner.close());
    EXPECT_FALSE(banner.hide());
    EXPECT_FALSE(banner.show({}, nullptr));
    EXPECT_EQ(calls("admob", "destroy"), 1u);
}

// Closing has to end the pending load as well as the view. If the controller still took itself to
// be loading, the second load() would be swallowed, the counts would stay at one, and the banner
// could not come back.
TEST_F(AdmobControllersTest, BannerClosedWhileItsLoadIsPendingLoadsAgainLater) {
    AdvertPlacement& p = placement("Banner");
    auto& banner = controller<AdvertAdmobBannerController>(p);
    EXPECT_TRUE(p.close());
    EXPECT_TRUE(p.load({}, &game));
    EXPECT_EQ(calls("admob", "createBannerView"), 2u);
    EXPECT_EQ(calls("admob", "loadAd"), 2u);
    admob::script::raiseLoaded(banner.bannerView());
    deliver();
    EXPECT_EQ(banner.state(), AdvertBaseController::STATE_LOADED);
    // One callback only: neither the close nor the abandoned first load reached the game. 2 is the
    // banner type.
    EXPECT_EQ(game.calls, std::vector<std::string>{"onAdLoaded 2 p"});
}

// The banner's texts differ from those of the other two controllers: a load failure gets "errcode
// " in front of the message, and closing reports "AdEventArgs" where they report "AdClosed".
TEST_F(AdmobControllersTest, BannerEventsMapToTheBaseWithItsOwnTexts) {
    AdvertPlacement& p = placement("Banner");
    auto& banner = controller<AdvertAdmobBannerController>(p);
    const auto view = banner.bannerView();
    admob::script::raiseFailedToLoad(view, "no fill");
    deliver();
    EXPECT_TRUE(log().contains("TARNMSG AdmobBannerController Banner onAdFailed message errcode no fill"));
    EXPECT_EQ(p.lastError(), Tarn::OptString("errcode no fill"));
    EXPECT_EQ(banner.state(), AdvertBaseController::STATE_ERROR);

    p.load({}, &game); // a new view replaces the failed one
    EXPECT_EQ(calls("admob", "destroy"), 1u);
    // Fetched again after the reload, because the handle taken above still refers to the view that
    // failed.
    const auto fresh = banner.bannerView();
    admob::script::raiseLoaded(fresh);
    admob::script::raiseOpening(fresh);
    admob::script::raiseLeavingApplication(fresh);
    admob::script::raiseClosed(fresh);
    deliver();
    // The list starts with the successful load. The earlier failure is kept in lastError() and in
    // the log but is not passed on to the game.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"onAdLoaded 2 p", "onAdShowed 2 p", "onAdClicked 2 p",
                                                    "onAdFinished 2 p"}));
    EXPECT_TRUE(log().contains("Banner HandleOnAdLeavingApplication message"));
    EXPECT_EQ(analytics().back(),
              "Admob-Banner reporter,unity|ad-id,unit-a|event-name,onAdClosed|event-value,AdEventArgs");
}

// Follows one interstitial through its states: a second load while the first is pending is
// absorbed, a show before the fill is refused without touching the client, and a load after the
// fill makes a new ad.
TEST_F(AdmobControllersTest, InterstitialLoadsOnceAtATimeAndShowsOnlyWhenTheClientHasIt) {
    AdvertPlacement& p = placement("Interstitial");
    auto& inter = controller<AdvertAdmobInterstitialController>(p);
    p.load({}, &game);
    // placement() has already loaded once, so still having one object and one request shows that
    // the load above changed nothing.
    EXPECT_EQ(admob::script::objectsMade("unit-a"), 1u);
    EXPECT_EQ(calls("admob", "loadAd"), 1u);
    EXPECT_FALSE(p.show({}, &game)); // nothing loaded yet
    EXPECT_EQ(calls("admob", "show"), 0u);

    admob::script::raiseLoaded(inter.interstitial());
    deliver();
    EXPECT_EQ(inter.state(), AdvertBaseController::STATE_LOADED);
    EXPECT_TRUE(log().contains("TARNMSG AdmobIntersController Interstitial onInteractionAdLoad"));
    EXPECT_TRUE(p.show({}, &game));
    EXPECT_EQ(callArgs("admob", "show"), std::vector<std::string>{"interstitial,unit-a"});

    p.load({}, &game); // loading again replaces the ad
    // The old ad is destroyed when its successor is made, so the count of objects made reaches two
    // and that of destroyed ones reaches one.
    EXPECT_EQ(callArgs("admob", "destroy"), std::vector<std::string>{"interstitial,unit-a"});
    EXPECT_EQ(admob::script::objectsMade("unit-a"), 2u);
    // close() reports success but leaves the client's ad alone: the one destroy still counted is
    // that of the replacement above.
    EXPECT_TRUE(inter.close());
    EXPECT_EQ(calls("admob", "destroy"), 1u);
}

// With showTimes 1 the first opening already reaches the limit and starts the next load while the
// ad is still on screen. The game must nevertheless hear that ad close.
TEST_F(AdmobControllersTest, ReachingShowTimesReloadsWhileTheShownAdStillReportsItsClose) {
    AdvertPlacement& p = placement("Interstitial", false, 1);
    auto& inter = controller<AdvertAdmobInterstitialController>(p);
    // Kept because the controller moves on to a new ad at the opening; interstitial() would then
    // no longer give the one being closed.
    const auto first = inter.interstitial();
    admob::script::raiseLoaded(first);
    deliver();
    ASSERT_TRUE(p.show({}, &game));
    admob::script::raiseOpening(first);
    deliver();
    EXPECT_EQ(admob::script::objectsMade("unit-a"), 2u); // the show count started a fresh load
    admob::script::raiseClosed(first);
    deliver();
    // 3 is the interstitial type. The callback comes from the replaced ad, so its handlers have to
    // stay connected after the reload.
    EXPECT_EQ(game.calls.back(), "onAdFinished 3 p");
    EXPECT_TRUE(log().contains(" showDate touch, reload"));
}

TEST_F(AdmobControllersTest, RewardedVideoRewardsThenClosesAndAShowFailureIsAnErrorOnly) {
    AdvertPlacement& p = placement("RewardVideo");
    auto& rewarded = controller<AdvertAdmobRewardedVideoController>(p);
    const auto ad = rewarded.rewardedAd();
    admob::script::raiseLoaded(ad);
    deliver();
    ASSERT_TRUE(p.show({}, &game));
    admob::script::raiseOpening(ad);
    admob::script::raiseUserEarnedReward(ad, admob::Reward{"coins", 10});
    admob::script::raiseClosed(ad);
    // Raised last on purpose. Five events went in and four callbacks are expected: a failure to
    // show sets lastError() but is not announced to the game, and it does not take back the
    // reward.
    admob::script::raiseFailedToShow(ad, "already shown");
    deliver();
    EXPECT_EQ(game.calls, (std::vector<std::string>{"onAdLoaded 5 p", "onAdShowed 5 p", "onAdRewarded 5 p",
                                                    "onAdFinished 5 p"}));
    EXPECT_TRUE(p.ifRewarded());
    EXPECT_EQ(p.lastError(), Tarn::OptString("already shown"));
    EXPECT_TRUE(
        log().contains("TARNMSG AdmobRewaredController Rewardvideo onErrorShow message already shown"));
    const auto events = analytics();
    // Searched for in the whole list, since the failure raised after the close reports an event of
    // its own and would be the last one.
    EXPECT_NE(
        std::find(events.begin(), events.end(),
                  "Admob-RewardVideo reporter,unity|ad-id,unit-a|event-name,onAdClosed|event-value,AdClosed"),
        events.end());

    p.load({}, &game); // replaced, never destroyed
    EXPECT_EQ(admob::script::objectsMade("unit-a"), 2u);
    EXPECT_EQ(calls("admob", "destroy"), 0u);
}

// Two type numbers are in play. The controller is an interstitial, type 3, and the analytics event
// is named after it; the game asked for a full video and hears 6, the placement's type.
TEST_F(AdmobControllersTest, FullVideoPlacementGetsAnInterstitialButTheGameHearsItsOwnType) {
    AdvertPlacement& p = placement("FullVideo");
    auto& inter = controller<AdvertAdmobInterstitialController>(p);
    EXPECT_EQ(inter.type(), 3);
    admob::script::raiseLoaded(inter.interstitial());
    deliver();
    EXPECT_EQ(game.calls, std::vector<std::string>{"onAdLoaded 6 p"});
    EXPECT_EQ(analytics().back(), "Admob-Interstitial reporter,unity|ad-id,unit-a|event-name,onAdReady");
}

TEST_F(AdmobControllersTest, EventsOfAControllerThatIsGoneAreDropped) {
    // Built directly, without a manager or placement, so that the test alone decides when it is
    // destroyed.
    auto gone = std::make_unique<AdvertAdmobInterstitialController>(
        unit("Admob", "unit-b"), std::string("app"), std::string("desc"), false);
    gone->load({}, nullptr);
    admob::script::raiseLoaded(gone->interstitial());
    ASSERT_TRUE(admob::script::waitForDelivery()); // posted to the main thread, not yet run
    // The order is the test: the event is already queued when the controller goes, and the frame
    // that runs it comes afterwards. deliver() would not do here, since it steps the frame while
    // the controller is still alive. A handler that touched its controller would use freed memory.
    gone.reset();
    headless().step();
    // The handler would have written this line if it had run.
    EXPECT_FALSE(log().contains("onInteractionAdLoad"));
}

} // namespace
} // namespace ghost::adtest
