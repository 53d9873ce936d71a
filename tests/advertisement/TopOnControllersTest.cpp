/*
 * Drives the banner, interstitial and rewarded video controllers for TopOn through a placement
 * with a scripted client behind it. A test loads or shows through the placement, raises client
 * notices, and calls deliver() so that they are handled; then it compares four outputs: calls to
 * the client, log lines, analytics events and the game listener's calls. The notices of one format
 * go to a shared listener interface, and each carries a unit id by which a controller picks out
 * its own. Tables cover behaviour the formats share, single tests what is peculiar to one.
 */
#include <array>
#include <functional>

#include "sdk/advertisement/TopOn/AdvertTopOnBannerController.h"
#include "sdk/advertisement/TopOn/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/TopOn/AdvertTopOnRewardedVideoController.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::AdvertBaseController;
using Tarn::advertisement::TopOn::AdvertTopOnBannerController;
using namespace ghost::topon;

// Holds one placement "p" with a single unit, so p.controller(0) is the controller under test. The
// tests go through a placement rather than build a controller directly, so the base class and the
// listener chain take part.
class TopOnControllersTest : public AdTest {
protected:
    AdvertPlacement& placement(const char* type, Json entry = unit("TopOn", "t1")) {
        auto& m =
            manager(config(Json::array({place("p", type, "Priority", Json::array({std::move(entry)}))})));
        AdvertPlacement* p = m.getPlacement(std::string("p"));
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(p->controllerCount(), 1u);
        return *p;
    }
    // A loaded banner also shows itself while this notice is handled, so one showBannerAd call is
    // recorded without p.show().
    void bannerLoaded() {
        topon::script::raiseBanner([](ATBannerListener& l) { l.onBannerLoaded("t1"); });
        deliver();
    }
    // Lives as long as the test, across restart(), so tests that loop over rows have to clear its
    // calls themselves.
    RecordingListener game;
};

// Only the exact text "TopCenter" leads to the top edge among these rows. Different case, a
// missing key and a value that is not text fall back to the bottom.
TEST_F(TopOnControllersTest, LoadedBannerShowsItselfAtTheConfiguredEdge) {
    struct Row {
        const char* name;
        Json position; // null: no key
        const char* edge;
    };
    const std::array<Row, 5> rows{{
        {"top", "TopCenter", "top"},
        {"bottom", "BottomCenter", "bottom"},
        {"other case", "topcenter", "bottom"},
        {"absent", Json(), "bottom"},
        {"not text", 5, "bottom"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        game.calls.clear();
        Json entry = unit("TopOn", "t1");
        // A null row leaves the key out of the entry altogether, instead of writing a null value.
        if (!row.position.is_null()) entry["bannerPosition"] = row.position;
        AdvertPlacement& p = placement("Banner", entry);
        EXPECT_TRUE(p.load({}, &game));
        EXPECT_EQ(callArgs("topon", "loadBannerAd"), std::vector<std::string>{"t1,1280x200 px"});
        bannerLoaded(); // no show was asked for
        EXPECT_EQ(callArgs("topon", "showBannerAd"), std::vector<std::string>{std::string("t1,") + row.edge});
        // The 2 is the format code of a banner; interstitials report 3 and rewarded videos 5 in
        // the same place.
        EXPECT_EQ(game.calls, std::vector<std::string>{"onAdLoaded 2 p"});
    }
}

TEST_F(TopOnControllersTest, LoadsAskTheClientThenLogThenReportTheRequest) {
    struct Row {
        const char* type;
        const char* clientCall;
        const char* line;
    };
    const std::array<Row, 3> rows{{
        {"Banner", "loadBannerAd",
         "TARNMSG TopOnBannerController adver TARNTopOnBannerController load with t1"},
        {"Interstitial", "loadInterstitialAd",
         "TARNMSG TopOnIntersController adver TARNTopOnInterstitialController load with t1"},
        {"RewardVideo", "loadRewardedVideoAd",
         "TARNMSG TopOnRewaredController adver TARNTopOnRewardVideoController load with t1"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        restart();
        AdvertPlacement& p = placement(row.type);
        // Drops the lines written while the placement was built, so both searches below see the
        // load alone.
        log().clear();
        EXPECT_TRUE(p.load({}, &game));
        EXPECT_EQ(calls("topon", row.clientCall), 1u);
        const auto lines = log().lines();
        const auto own = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(row.line) != std::string::npos;
        });
        // The line of the base class's request report, which has to come after the controller's
        // own line.
        const auto request = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("source TopOn baseOnRequest") != std::string::npos;
        });
        // Both searches must have found a line, since the end iterator would make the order check
        // below meaningless.
        ASSERT_NE(own, lines.end());
        ASSERT_NE(request, lines.end());
        // Both iterators point into the same vector, so the smaller one is the line written
        // earlier.
        EXPECT_LT(own, request);
        // 12 is the length of "|event-name,", so a text ending in "|event-name,request" leaves
        // "request".
        EXPECT_EQ(analytics().back().substr(analytics().back().find("|event-name,") + 12), "request");
    }
}

// Runs each notice on its own against a fresh controller and checks the complete effect: the one
// log line with its severity, and the one analytics event. A null pointer in a row demands that
// the output be absent, so a notice that starts to log or report where it did not before fails
// here.
TEST_F(TopOnControllersTest, EveryNoticeWritesItsLineAndReachesTheBaseAsItsTableSays) {
    using Banner = std::function<void(ATBannerListener&)>;
    using Inter = std::function<void(ATInterstitialListener&)>;
    using Rewarded = std::function<void(ATRewardedVideoListener&)>;
    constexpr Severity M = Severity::Message;
    constexpr Severity E = Severity::Error;
    struct Row {
        const char* type;
        std::function<void()> raise;
        const char* line; // after "TARNMSG <tag> "; nullptr: no line of its own
        Severity severity;
        const char* event; // the analytics tail after "event-name,"; nullptr: no event
    };
    // These wrappers turn a notice for one listener type into a function without arguments, so
    // rows for three different listener interfaces fit the same field. They also fix the type that
    // auto& stands for in the lambdas below.
    const auto banner = [](Banner n) { return [n] { topon::script::raiseBanner(n); }; };
    const auto inter = [](Inter n) { return [n] { topon::script::raiseInterstitial(n); }; };
    const auto rewarded = [](Rewarded n) { return [n] { topon::script::raiseRewardedVideo(n); }; };
    // Failures differ by format. A rewarded video that fails to play is reported as onAdFailed
    // with its message, whereas an interstitial that fails to show or play writes an error line
    // and no event. A banner's two ways of closing share the event onAdClosed and differ in its
    // value.
    const std::vector<Row> rows{
        {"Banner", banner([](auto& l) { l.onBannerLoaded("t1"); }), nullptr, M, "onAdReady"},
        {"Banner", banner([](auto& l) { l.onBannerLoadFailed("t1", "5", "no fill"); }),
         "Banner onAdFailed message no fill", E, "onAdFailed|event-value,no fill"},
        {"Banner", banner([](auto& l) { l.onBannerImpression("t1", {}); }),
         "Developer callback onAdImpress :t1", M, nullptr},
        {"Banner", banner([](auto& l) { l.onBannerClicked("t1", {}); }),
         "Banner HandleOnAdLeavingApplication message", M, "onAdClick"},
        {"Banner", banner([](auto& l) { l.onBannerAutoRefreshed("t1", {}); }),
         "Developer callback onAdAutoRefresh :t1", M, nullptr},
        {"Banner", banner([](auto& l) { l.onBannerAutoRefreshFailed("t1", "5", "late"); }),
         "Developer callback onAdAutoRefreshFail : t1--code:5--msg:late", E, nullptr},
        {"Banner", banner([](auto& l) { l.onBannerClosed("t1"); }), nullptr, M,
         "onAdClosed|event-value,onAdClose"},
        {"Banner", banner([](auto& l) { l.onBannerCloseButtonTapped("t1", {}); }), nullptr, M,
         "onAdClosed|event-value,onAdCloseButtonTapped"},
        {"Interstitial", inter([](auto& l) { l.onInterstitialLoaded("t1"); }),
         "Interstitial onInteractionAdLoad t1", M, "onAdReady"},
        {"Interstitial", inter([](auto& l) { l.onInterstitialLoadFailed("t1", "5", "no fill"); }),
         "Interstitial onError message no fill", E, "onAdFailed|event-value,no fill"},
        {"Interstitial", inter([](auto& l) { l.onInterstitialShown("t1", {}); }), "Interstitial onAdShow t1",
         M, "onAdShow"},
        {"Interstitial", inter([](auto& l) { l.onInterstitialFailedToShow("t1"); }),
         "Developer callback onInterstitialAdFailedToShow :t1", E, nullptr},
        {"Interstitial", inter([](auto& l) { l.onInterstitialClosed("t1", {}); }),
         "Interstitial onAdClosed t1", M, "onAdClosed|event-value,AdClosed"},
        {"Interstitial", inter([](auto& l) { l.onInterstitialClicked("t1", {}); }),
         "Interstitial onAdLeftApplication t1", M, "onAdClick"},
        {"Interstitial", inter([](auto& l) { l.onInterstitialVideoStarted("t1", {}); }),
         "Developer callback onInterstitialAdStartPlayingVideo :t1", M, nullptr},
        {"Interstitial", inter([](auto& l) { l.onInterstitialVideoEnded("t1", {}); }),
         "Developer callback onInterstitialAdEndPlayingVideo :t1", M, nullptr},
        {"Interstitial", inter([](auto& l) { l.onInterstitialVideoFailed("t1", "5", "codec"); }),
         "Developer callback onInterstitialAdFailedToPlayVideo :t1--code:5--msg:codec", E, nullptr},
        {"RewardVideo", rewarded([](auto& l) { l.onRewardedVideoLoaded("t1"); }),
         "RewardVideo onInteractionAdLoad t1", M, "onAdReady"},
        {"RewardVideo", rewarded([](auto& l) { l.onRewardedVideoLoadFailed("t1", "5", "no fill"); }),
         "RewardVideo onError message no fill", E, "onAdFailed|event-value,no fill"},
        {"RewardVideo", rewarded([](auto& l) { l.onRewardedVideoPlayStarted("t1", {}); }),
         "Rewardvideo onAdShow t1", M, "onAdShow"},
        {"RewardVideo", rewarded([](auto& l) { l.onRewardedVideoPlayEnded("t1", {}); }),
         "Developer onRewardedVideoAdPlayEnd------ t1", M, nullptr},
        {"RewardVideo", rewarded([](auto& l) { l.onRewardedVideoPlayFailed("t1", "5", "decoder"); }),
         "Rewardvideo onErrorShow message decoder", E, "onAdFailed|event-value,decoder"},
        {"RewardVideo", rewarded([](auto& l) { l.onRewardedVideoClosed("t1", false, {}); }),
         "Rewardvideo onAdClosed t1", M, "onAdClosed|event-value,onRewardedVideoAdPlayClosed"},
        {"RewardVideo", rewarded([](auto& l) { l.onRewardedVideoClicked("t1", {}); }),
         "Rewardvideo onAdClicked t1", M, "onAdClick"},
        {"RewardVideo", rewarded([](auto& l) { l.onRewardedVideoReward("t1", {}); }),
         "Rewardvideo onAdReward t1", M, "onAdRewarded"},
    };
    for (const auto& row : rows) {
        // Names the row by its line, or by its event when it has no line. Each row has at least
        // one of the two, so no null pointer is added to the string.
        SCOPED_TRACE(std::string(row.type) + " " + (row.line ? row.line : row.event));
        restart();
        // No load is asked for, so no request event is sent and the count of one below belongs to
        // the notice alone. It also means that a controller handles notices without having asked
        // for an ad.
        placement(row.type);
        // Comparing with std::string compares the text; two plain character pointers would compare
        // addresses.
        const std::string tag = std::string("TARNMSG ") +
                                (row.type == std::string("Banner")         ? "TopOnBannerController adver "
                                 : row.type == std::string("Interstitial") ? "TopOnIntersController adver "
                                                                           : "TopOnRewaredController adver ");
        log().clear();
        row.raise();
        deliver();
        const auto events = analytics();
        if (row.event == nullptr) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            // Compares the whole tail, value included: the failure row must end in
            // "onAdFailed|event-value,no fill", so an extra field would fail.
            EXPECT_EQ(events[0].substr(events[0].find("|event-name,") + 12), row.event);
        }
        // Gathers the lines with this controller's tag. Lines from other parts are left out and
        // may come and go without breaking the test.
        std::vector<CaptureSink::Entry> own;
        for (const auto& e : log().entries())
            if (e.text.find(tag) != std::string::npos) own.push_back(e);
        if (row.line == nullptr) {
            EXPECT_TRUE(own.empty());
        } else {
            ASSERT_EQ(own.size(), 1u);
            // Takes what follows the tag up to the end, so the text has to match completely and
            // not just contain the expected words.
            EXPECT_EQ(own[0].text.substr(own[0].text.find(tag) + tag.size()), row.line);
            EXPECT_EQ(own[0].severity, row.severity);
        }
    }
}

// Follows the hidden mark through show and close. Showing a hidden banner takes another path from
// a first show: it calls the client with the unit alone, clears the mark and answers false
// although the banner comes back.
TEST_F(TopOnControllersTest, HiddenBannerIsShownAgainWithoutPositionAndAnswersFalse) {
    AdvertPlacement& p = placement("Banner");
    // The cast to a reference throws std::bad_cast if the placement built another kind of
    // controller, which fails the test at once.
    auto& banner = dynamic_cast<AdvertTopOnBannerController&>(*p.controller(0));
    p.load({}, &game);
    bannerLoaded();
    EXPECT_TRUE(p.hide());
    EXPECT_TRUE(banner.ifHided());
    EXPECT_FALSE(p.show({}, &game));
    EXPECT_FALSE(banner.ifHided());
    // The mark was cleared by the show before, so this one is an ordinary show again, with the
    // edge and the answer true.
    EXPECT_TRUE(p.show({}, &game));
    // In order: the banner showing itself on loading, the re-show without an edge, and the
    // ordinary show.
    EXPECT_EQ(callArgs("topon", "showBannerAd"), (std::vector<std::string>{"t1,bottom", "t1", "t1,bottom"}));

    // The hidden mark outlives close, so the show after the next load re-shows.
    p.hide();
    p.close();
    EXPECT_EQ(callArgs("topon", "removeBannerAd"), std::vector<std::string>{"t1"});
    // Closing removes the banner at the client but leaves the controller's state at loaded.
    EXPECT_EQ(banner.state(), AdvertBaseController::STATE_LOADED);
    p.load({}, &game);
    bannerLoaded();
    // The show that follows loading finds the mark still set by the hide() above, so it goes out
    // without an edge.
    EXPECT_EQ(callArgs("topon", "showBannerAd").back(), "t1");
}

// Two independent causes lead to two shows: a banner shows itself once loaded, and loadAndShow()
// asks for one as well. Neither replaces the other, so the client gets the same call twice.
TEST_F(TopOnControllersTest, BannerLoadAndShowAsksForTwoShowsAndImpressionsAreOnlyLogged) {
    AdvertPlacement& p = placement("Banner");
    EXPECT_TRUE(p.loadAndShow({}, &game));
    bannerLoaded();
    EXPECT_EQ(callArgs("topon", "showBannerAd"), (std::vector<std::string>{"t1,bottom", "t1,bottom"}));
    // Four notices in one go, handled in the order raised. Only the click and the tap on the close
    // button go on to the game; the impression and the failed refresh end as log lines.
    topon::script::raiseBanner([](ATBannerListener& l) {
        l.onBannerImpression("t1", {});
        l.onBannerClicked("t1", {});
        l.onBannerAutoRefreshFailed("t1", "42", "timeout");
        l.onBannerCloseButtonTapped("t1", {});
    });
    deliver();
    EXPECT_TRUE(log().contains("TARNMSG TopOnBannerController adver Developer callback onAdImpress :t1"));
    EXPECT_TRUE(log().contains("Developer callback onAdAutoRefreshFail : t1--code:42--msg:timeout"));
    EXPECT_EQ(game.calls,
              (std::vector<std::string>{"onAdLoaded 2 p", "onAdClicked 2 p", "onAdFinished 2 p"}));
    // The impression must not turn up as a show in analytics either, whichever event it might have
    // been attached to.
    for (const auto& e : analytics())
        EXPECT_EQ(e.find("onAdShow"), std::string::npos) << e;
}

// Notices are matched by unit, not by placement. Two placements with the same unit therefore both
// take a notice for it, while a notice for a unit that no controller has changes nothing.
TEST_F(TopOnControllersTest, EachControllerHearsOnlyTheNoticesOfItsOwnUnit) {
    struct Row {
        const char* type;
        int32_t code;
        // Raises the loaded notice for the given unit, so the same row can address a's unit, b's
        // unit and an unknown one.
        std::function<void(const char* unit)> loaded;
    };
    const std::array<Row, 3> rows{{
        {"Banner", 2,
         [](const char* u) {
             topon::script::raiseBanner([u](ATBannerListener& l) { l.onBannerLoaded(u); });
         }},
        {"Interstitial", 3,
         [](const char* u) {
             topon::script::raiseInterstitial([u](ATInterstitialListener& l) { l.onInterstitialLoaded(u); });
         }},
        {"RewardVideo", 5,
         [](const char* u) {
             topon::script::raiseRewardedVideo(
                 [u](ATRewardedVideoListener& l) { l.onRewardedVideoLoaded(u); });
         }},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        restart();
        game.calls.clear();
        // Three placements of one format; c has a's unit.
        auto& m = manager(
            config(Json::array({place("a", row.type, "Priority", Json::array({unit("TopOn", "t1")})),
                                place("b", row.type, "Priority", Json::array({unit("TopOn", "t2")})),
                                place("c", row.type, "Priority", Json::array({unit("TopOn", "t1")}))})));
        AdvertPlacement& a = *m.getPlacement(std::string("a"));
        AdvertPlacement& b = *m.getPlacement(std::string("b"));
        AdvertPlacement& c = *m.getPlacement(std::string("c"));
        // a and b are loaded but c is not, so c can reach the loaded state only through the notice
        // meant for the unit it shares with a.
        a.load({}, &game);
        b.load({}, &game);
        row.loaded("t1");
        row.loaded("t9"); // no controller's unit
        deliver();
        EXPECT_EQ(a.controller(0)->state(), AdvertBaseController::STATE_LOADED);
        // Still waiting: neither the notice for t1 nor the one for t9 concerns its unit t2.
        EXPECT_EQ(b.controller(0)->state(), AdvertBaseController::STATE_LOADING);
        EXPECT_EQ(c.controller(0)->state(), AdvertBaseController::STATE_LOADED); // the same unit as a
        const std::string code = std::to_string(row.code);
        // c became loaded as well but was given no listener, so the game hears of a alone.
        EXPECT_EQ(game.calls, std::vector<std::string>{"onAdLoaded " + code + " a"});
        row.loaded("t2");
        deliver();
        EXPECT_EQ(b.controller(0)->state(), AdvertBaseController::STATE_LOADED);
        EXPECT_EQ(game.calls.back(), "onAdLoaded " + code + " b");
    }
}

// Readiness is used up by the show itself, not by the client's later notices. From then until
// another loaded notice the placement must answer that it has no ad, or the game would offer one
// that cannot be shown.
TEST_F(TopOnControllersTest, AShownFullScreenAdIsNotReadyAgainUntilANewLoadSucceeds) {
    struct Row {
        const char* type;
        // Passed on to the unit's configuration. Both values used here have to lead to the same
        // result.
        int showTimes;
        std::function<void()> loaded;
        std::function<void()> shownAndClosed;
        const char* showCall;
    };
    const auto inter = [](std::function<void(ATInterstitialListener&)> n) {
        return [n] { topon::script::raiseInterstitial(n); };
    };
    const auto rewarded = [](std::function<void(ATRewardedVideoListener&)> n) {
        return [n] { topon::script::raiseRewardedVideo(n); };
    };
    const auto interLoaded = inter([](auto& l) { l.onInterstitialLoaded("t1"); });
    // Shown and closed arrive together, so the test sees the state after the ad is over and not
    // between the two.
    const auto interShown = inter([](auto& l) {
        l.onInterstitialShown("t1", {});
        l.onInterstitialClosed("t1", {});
    });
    const auto rewardedLoaded = rewarded([](auto& l) { l.onRewardedVideoLoaded("t1"); });
    const auto rewardedShown = rewarded([](auto& l) {
        l.onRewardedVideoPlayStarted("t1", {});
        l.onRewardedVideoClosed("t1", false, {});
    });
    const std::array<Row, 4> rows{{
        {"Interstitial", 0, interLoaded, interShown, "showInterstitialAd"},
        {"Interstitial", -2, interLoaded, interShown, "showInterstitialAd"},
        {"RewardVideo", 0, rewardedLoaded, rewardedShown, "showRewardedVideoAd"},
        {"RewardVideo", -2, rewardedLoaded, rewardedShown, "showRewardedVideoAd"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " showTimes " + std::to_string(row.showTimes));
        restart();
        AdvertPlacement& p = placement(row.type, unit("TopOn", "t1", 0, row.showTimes));
        p.load({}, &game);
        row.loaded();
        deliver();
        ASSERT_TRUE(p.show({}, &game));
        EXPECT_FALSE(p.isLoaded()); // also before the client says it showed
        row.shownAndClosed();
        deliver();
        EXPECT_FALSE(p.isLoaded());
        EXPECT_FALSE(p.show({}, &game)); // nothing to show; the walk asks for a new ad
        // Still 1 after the second show(): the refusal came from the controller, and the client
        // was not asked.
        EXPECT_EQ(calls("topon", row.showCall), 1u);
        // No load() is called here; the refused show above has asked for the new ad, and this
        // notice completes it.
        row.loaded();
        deliver();
        EXPECT_TRUE(p.show({}, &game));
    }
}

// The two failure notices leave no trace in the state, the last error or the game's calls. The
// later shown, clicked and closed notices must still be handled as usual after them.
TEST_F(TopOnControllersTest, InterstitialShowFailuresAreOnlyLogged) {
    AdvertPlacement& p = placement("Interstitial");
    p.load({}, &game);
    topon::script::raiseInterstitial([](ATInterstitialListener& l) { l.onInterstitialLoaded("t1"); });
    deliver();
    ASSERT_TRUE(p.show({}, &game));
    EXPECT_EQ(callArgs("topon", "showInterstitialAd"), std::vector<std::string>{"t1"});
    // The failures are raised first, so a change of state by them would have to show in the
    // notices that follow.
    topon::script::raiseInterstitial([](ATInterstitialListener& l) {
        l.onInterstitialFailedToShow("t1");
        l.onInterstitialVideoFailed("t1", "7", "codec");
        l.onInterstitialShown("t1", {});
        l.onInterstitialClicked("t1", {});
        l.onInterstitialClosed("t1", {});
    });
    deliver();
    // The show took the ad (idle until the next load); the failures leave that state alone.
    EXPECT_EQ(p.controller(0)->state(), AdvertBaseController::STATE_IDLE);
    // Stays empty although one of the failures carried the message "codec"; that text is found in
    // the log alone.
    EXPECT_FALSE(p.lastError());
    EXPECT_TRUE(log().contains("Developer callback onInterstitialAdFailedToShow :t1"));
    EXPECT_TRUE(
        log().contains("Developer callback onInterstitialAdFailedToPlayVideo :t1--code:7--msg:codec"));
    // The four calls of a normal show, in order, with no entry for either failure.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"onAdLoaded 3 p", "onAdShowed 3 p", "onAdClicked 3 p",
                                                    "onAdFinished 3 p"}));
    EXPECT_EQ(calls("topon", "hasInterstitialAdReady"), 0u); // readiness is the controller's own state
}

// Closing and rewarding are separate notices, and the reward may come after the close. The
// rewarded mark must therefore not be derived from the close, even when that notice carries true.
TEST_F(TopOnControllersTest, RewardComesOnlyFromTheRewardNotice) {
    AdvertPlacement& p = placement("RewardVideo");
    p.load({}, &game);
    topon::script::raiseRewardedVideo([](ATRewardedVideoListener& l) { l.onRewardedVideoLoaded("t1"); });
    deliver();
    ASSERT_TRUE(p.show({}, &game));
    topon::script::raiseRewardedVideo([](ATRewardedVideoListener& l) {
        l.onRewardedVideoPlayStarted("t1", {});
        l.onRewardedVideoClosed("t1", true, {}); // the flag is not read
    });
    deliver();
    // Checked between the two batches: the ad has been closed with the flag set, and there is
    // still no reward.
    EXPECT_FALSE(p.ifRewarded());
    // The playback failure is raised after the reward to show that it sets the last error without
    // taking the reward back.
    topon::script::raiseRewardedVideo([](ATRewardedVideoListener& l) {
        l.onRewardedVideoReward("t1", {});
        l.onRewardedVideoPlayFailed("t1", "3", "decoder");
    });
    deliver();
    EXPECT_TRUE(p.ifRewarded());
    // The reward is the last entry: the playback failure behind it sends nothing to the game.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"onAdLoaded 5 p", "onAdShowed 5 p", "onAdFinished 5 p",
                                                    "onAdRewarded 5 p"}));
    // Holds the message of the failure and not its code "3".
    EXPECT_EQ(p.lastError(), Tarn::OptString("decoder"));
    const auto events = analytics();
    // Looks for the event anywhere in the list, since the request, ready and show events are sent
    // as well. Its value is a fixed text, the same as in the table above where the flag was false.
    EXPECT_NE(
        std::find(events.begin(), events.end(),
                  "TopOn-RewardVideo "
                  "reporter,unity|ad-id,t1|event-name,onAdClosed|event-value,onRewardedVideoAdPlayClosed"),
        events.end());
}

// Walks one controller through its states, 0 before a load, 1 while loading, 2 when loaded and -1
// after a failure, and asks for readiness in each. Only 2 counts as ready.
TEST_F(TopOnControllersTest, RewardedReadinessLogsItsStateOnEveryQuery) {
    AdvertPlacement& p = placement("RewardVideo");
    auto* c = p.controller(0);
    // The log is emptied before the query, so the line has to come from this very call and not
    // from an earlier one with the same state.
    const auto expectQuery = [&](int32_t state, bool ready) {
        log().clear();
        EXPECT_EQ(c->Loaded(), ready);
        EXPECT_TRUE(log().contains("TARNMSG TopOnRewaredController adver TARNTopOnRewardVideoController ID "
                                   "t1 isLoaded called state " +
                                   std::to_string(state)));
    };
    expectQuery(0, false);
    p.load({}, &game);
    expectQuery(1, false);
    topon::script::raiseRewardedVideo([](ATRewardedVideoListener& l) { l.onRewardedVideoLoaded("t1"); });
    deliver();
    expectQuery(2, true);
    // The failure arrives with an ad already loaded: the state goes from 2 straight to -1, and the
    // controller is no longer ready.
    topon::script::raiseRewardedVideo(
        [](ATRewardedVideoListener& l) { l.onRewardedVideoLoadFailed("t1", "1", "x"); });
    deliver();
    expectQuery(-1, false);
}

} // namespace
} // namespace ghost::adtest
