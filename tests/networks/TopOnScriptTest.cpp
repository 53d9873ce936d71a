/*
 * Checks the scripted TopOn network from the game's side. Tests raise notices through the script
 * functions, and recording listeners write what they hear into a SeenLog that is compared with an
 * expected list. Notices are queued and delivered away from the test's own thread, so a test calls
 * script::waitForDelivery() before it reads a log, or stops a callback halfway with a condition
 * variable or a HandlerGate. Each format has one listener slot. Calls made towards the network are
 * recorded separately and compared as text.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <thread>

#include "networks/topon/ATBannerAd.h"
#include "networks/topon/ATInterstitialAd.h"
#include "networks/topon/ATRewardedVideo.h"
#include "networks/topon/ATSDK.h"
#include "networks/topon/TopOnScript.h"
#include "tests/networks/NetworkFixture.h"

namespace ghost::topon {
namespace {

using networks::testsupport::HandlerGate;
using networks::testsupport::ScriptedNetworkTest;
using networks::testsupport::Seen;
using networks::testsupport::SeenLog;

// Packs a failure into the single text field of a log entry: "4001" and "No fill" become "4001/No
// fill".
std::string code(const std::string& c, const std::string& m) {
    return c + "/" + m;
}

// Each override adds one entry, a short tag plus the unit id, and the two failures append code(c,
// m). A failed load of unit "b" therefore reads "b 4001/No fill". The ATCallbackInfo is ignored,
// so a log says nothing about its content.
struct RecordingBanner : ATBannerListener {
    explicit RecordingBanner(SeenLog& l) : log(l) {}
    // A reference, because the test reads the same log after delivery. The log has to outlive the
    // listener, so tests declare it first.
    SeenLog& log;
    void onBannerLoaded(const std::string& u) override { log.add("loaded", u); }
    void onBannerLoadFailed(const std::string& u, const std::string& c, const std::string& m) override {
        log.add("loadFailed", u + " " + code(c, m));
    }
    void onBannerImpression(const std::string& u, const ATCallbackInfo&) override {
        log.add("impression", u);
    }
    void onBannerClicked(const std::string& u, const ATCallbackInfo&) override { log.add("clicked", u); }
    void onBannerAutoRefreshed(const std::string& u, const ATCallbackInfo&) override {
        log.add("refreshed", u);
    }
    // Needs a tag of its own: a failed refresh carries the same three arguments as a failed load,
    // and the log could not tell the two apart otherwise.
    void onBannerAutoRefreshFailed(const std::string& u, const std::string& c,
                                   const std::string& m) override {
        log.add("refreshFailed", u + " " + code(c, m));
    }
    void onBannerClosed(const std::string& u) override { log.add("closed", u); }
    // Logged apart from "closed", since the tap on the button and the closing of the banner are
    // two separate notices.
    void onBannerCloseButtonTapped(const std::string& u, const ATCallbackInfo&) override {
        log.add("closeTapped", u);
    }
};

// Follows the scheme of RecordingBanner. A failed show comes without code or message, so its entry
// holds the unit id alone, while a failed load and a failed video append both.
struct RecordingInterstitial : ATInterstitialListener {
    explicit RecordingInterstitial(SeenLog& l) : log(l) {}
    SeenLog& log;
    void onInterstitialLoaded(const std::string& u) override { log.add("loaded", u); }
    void onInterstitialLoadFailed(const std::string& u, const std::string& c, const std::string& m) override {
        log.add("loadFailed", u + " " + code(c, m));
    }
    void onInterstitialShown(const std::string& u, const ATCallbackInfo&) override { log.add("shown", u); }
    void onInterstitialFailedToShow(const std::string& u) override { log.add("failedToShow", u); }
    void onInterstitialClosed(const std::string& u, const ATCallbackInfo&) override { log.add("closed", u); }
    void onInterstitialClicked(const std::string& u, const ATCallbackInfo&) override {
        log.add("clicked", u);
    }
    void onInterstitialVideoStarted(const std::string& u, const ATCallbackInfo&) override {
        log.add("videoStarted", u);
    }
    void onInterstitialVideoEnded(const std::string& u, const ATCallbackInfo&) override {
        log.add("videoEnded", u);
    }
    void onInterstitialVideoFailed(const std::string& u, const std::string& c,
                                   const std::string& m) override {
        log.add("videoFailed", u + " " + code(c, m));
    }
};

// Same scheme again for rewarded videos. The reward notice and the flag passed on closing are
// logged separately, so a mistake in one is not hidden by the other.
struct RecordingRewarded : ATRewardedVideoListener {
    explicit RecordingRewarded(SeenLog& l) : log(l) {}
    SeenLog& log;
    void onRewardedVideoLoaded(const std::string& u) override { log.add("loaded", u); }
    void onRewardedVideoLoadFailed(const std::string& u, const std::string& c,
                                   const std::string& m) override {
        log.add("loadFailed", u + " " + code(c, m));
    }
    void onRewardedVideoPlayStarted(const std::string& u, const ATCallbackInfo&) override {
        log.add("started", u);
    }
    void onRewardedVideoPlayEnded(const std::string& u, const ATCallbackInfo&) override {
        log.add("ended", u);
    }
    void onRewardedVideoPlayFailed(const std::string& u, const std::string& c,
                                   const std::string& m) override {
        log.add("playFailed", u + " " + code(c, m));
    }
    // Writes the flag into the text so that comparing entries also compares the flag: unit "r"
    // closed with true gives "r rewarded", with false "r unrewarded".
    void onRewardedVideoClosed(const std::string& u, bool rewarded, const ATCallbackInfo&) override {
        log.add("closed", u + (rewarded ? " rewarded" : " unrewarded"));
    }
    void onRewardedVideoClicked(const std::string& u, const ATCallbackInfo&) override {
        log.add("clicked", u);
    }
    void onRewardedVideoReward(const std::string& u, const ATCallbackInfo&) override { log.add("reward", u); }
};

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class TopOnScriptTest : public ScriptedNetworkTest {};

// Raises one notice per recorded callback and compares whole logs, so a lost, doubled or reordered
// notice fails the test. Each format has its own log and unit id, so a notice sent to the wrong
// listener would show up as a surplus entry. The true in each expected entry stands for delivery
// on the client thread; the Unity Ads tests, delivered on the main thread, expect false.
TEST_F(TopOnScriptTest, EveryNoticeReachesItsFormatsListenerOnTheClientThread) {
    SeenLog bannerLog, interLog, rewardLog;
    RecordingBanner banner(bannerLog);
    RecordingInterstitial inter(interLog);
    RecordingRewarded rewarded(rewardLog);
    ATBannerAd::setListener(&banner);
    ATInterstitialAd::setListener(&inter);
    ATRewardedVideo::setListener(&rewarded);
    // Captured by reference in lambdas that run later on another thread, so it must stay alive
    // until waitForDelivery() has returned.
    const ATCallbackInfo info;

    // The sequence need not make sense as the life of one ad. Notices are expected in exactly the
    // order they are raised, whatever came before them.
    script::raiseBanner([](ATBannerListener& l) { l.onBannerLoaded("b"); });
    script::raiseBanner([](ATBannerListener& l) { l.onBannerLoadFailed("b", "4001", "No fill"); });
    script::raiseBanner([&](ATBannerListener& l) { l.onBannerImpression("b", info); });
    script::raiseBanner([&](ATBannerListener& l) { l.onBannerClicked("b", info); });
    script::raiseBanner([&](ATBannerListener& l) { l.onBannerAutoRefreshed("b", info); });
    script::raiseBanner(
        [](ATBannerListener& l) { l.onBannerAutoRefreshFailed("b", "2002", "Network error"); });
    script::raiseBanner([](ATBannerListener& l) { l.onBannerClosed("b"); });
    script::raiseBanner([&](ATBannerListener& l) { l.onBannerCloseButtonTapped("b", info); });

    script::raiseInterstitial([](ATInterstitialListener& l) { l.onInterstitialLoaded("i"); });
    script::raiseInterstitial(
        [](ATInterstitialListener& l) { l.onInterstitialLoadFailed("i", "4001", "No fill"); });
    script::raiseInterstitial([&](ATInterstitialListener& l) { l.onInterstitialShown("i", info); });
    script::raiseInterstitial([](ATInterstitialListener& l) { l.onInterstitialFailedToShow("i"); });
    script::raiseInterstitial([&](ATInterstitialListener& l) { l.onInterstitialClosed("i", info); });
    script::raiseInterstitial([&](ATInterstitialListener& l) { l.onInterstitialClicked("i", info); });
    script::raiseInterstitial([&](ATInterstitialListener& l) { l.onInterstitialVideoStarted("i", info); });
    script::raiseInterstitial([&](ATInterstitialListener& l) { l.onInterstitialVideoEnded("i", info); });
    script::raiseInterstitial(
        [](ATInterstitialListener& l) { l.onInterstitialVideoFailed("i", "2003", "Request timed out"); });

    script::raiseRewardedVideo([](ATRewardedVideoListener& l) { l.onRewardedVideoLoaded("r"); });
    script::raiseRewardedVideo(
        [](ATRewardedVideoListener& l) { l.onRewardedVideoLoadFailed("r", "4001", "No fill"); });
    script::raiseRewardedVideo([&](ATRewardedVideoListener& l) { l.onRewardedVideoPlayStarted("r", info); });
    script::raiseRewardedVideo([&](ATRewardedVideoListener& l) { l.onRewardedVideoPlayEnded("r", info); });
    script::raiseRewardedVideo(
        [](ATRewardedVideoListener& l) { l.onRewardedVideoPlayFailed("r", "4005", "Ad is not ready"); });
    script::raiseRewardedVideo([&](ATRewardedVideoListener& l) { l.onRewardedVideoClosed("r", true, info); });
    script::raiseRewardedVideo([&](ATRewardedVideoListener& l) { l.onRewardedVideoClicked("r", info); });
    script::raiseRewardedVideo([&](ATRewardedVideoListener& l) { l.onRewardedVideoReward("r", info); });
    // Ends the test on failure, because the logs would still be incomplete and the comparisons
    // below would only add misleading failures.
    ASSERT_TRUE(script::waitForDelivery());

    EXPECT_EQ(bannerLog.all(), (std::vector<Seen>{{"loaded", "b", true},
                                                  {"loadFailed", "b 4001/No fill", true},
                                                  {"impression", "b", true},
                                                  {"clicked", "b", true},
                                                  {"refreshed", "b", true},
                                                  {"refreshFailed", "b 2002/Network error", true},
                                                  {"closed", "b", true},
                                                  {"closeTapped", "b", true}}));
    EXPECT_EQ(interLog.all(), (std::vector<Seen>{{"loaded", "i", true},
                                                 {"loadFailed", "i 4001/No fill", true},
                                                 {"shown", "i", true},
                                                 {"failedToShow", "i", true},
                                                 {"closed", "i", true},
                                                 {"clicked", "i", true},
                                                 {"videoStarted", "i", true},
                                                 {"videoEnded", "i", true},
                                                 {"videoFailed", "i 2003/Request timed out", true}}));
    EXPECT_EQ(rewardLog.all(), (std::vector<Seen>{{"loaded", "r", true},
                                                  {"loadFailed", "r 4001/No fill", true},
                                                  {"started", "r", true},
                                                  {"ended", "r", true},
                                                  {"playFailed", "r 4005/Ad is not ready", true},
                                                  {"closed", "r rewarded", true},
                                                  {"clicked", "r", true},
                                                  {"reward", "r", true}}));
}

// Registration is a single slot, not a list: the second setListener() replaces the first listener
// instead of joining it. No ad was loaded for "other-unit", so the notice also shows that delivery
// does not depend on an earlier load.
TEST_F(TopOnScriptTest, OnlyTheListenerRegisteredLastHearsNotices) {
    SeenLog first, second;
    RecordingInterstitial older(first), newer(second);
    ATInterstitialAd::setListener(&older);
    ATInterstitialAd::setListener(&newer);
    script::raiseInterstitial([](ATInterstitialListener& l) { l.onInterstitialLoaded("other-unit"); });
    ASSERT_TRUE(script::waitForDelivery());
    // An empty log means something only after waitForDelivery(); before it, the notice might
    // simply not have arrived yet.
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(second.all(), (std::vector<Seen>{{"loaded", "other-unit", true}}));

    // Removing a listener that no longer holds the slot leaves the current one in place.
    ATInterstitialAd::removeListener(&older);
    // Empties the slot, so the notice raised next has no receiver. Waiting for delivery must still
    // succeed then.
    ATInterstitialAd::removeListener(&newer);
    script::raiseInterstitial([](ATInterstitialListener& l) { l.onInterstitialLoaded("x"); });
    ASSERT_TRUE(script::waitForDelivery());
    // Still the single entry from before: the notice for "x" was dropped and did not reach the
    // removed listener.
    EXPECT_EQ(second.size(), 1u);
}

// Holds a callback open and removes its listener meanwhile. removeListener() has to return only
// once the callback is done, because a caller may destroy the listener right after removing it.
TEST_F(TopOnScriptTest, RemovingAListenerWaitsForTheNoticeItIsHandling) {
    SeenLog log;
    struct Slow : ATBannerListener {
        std::mutex m;
        std::condition_variable cv;
        // All three are guarded by m once the listener is registered: entered tells the test that
        // the callback is running, release lets it go on, and left is set as its last step.
        bool entered = false, release = false, left = false;
        void onBannerLoaded(const std::string&) override {
            std::unique_lock lock(m);
            entered = true;
            cv.notify_all();
            // Gives up the lock while waiting, which lets the test read entered and the releaser
            // set release. The limit of 10 seconds keeps a failing test from hanging.
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
            left = true;
        }
    } slow;
    ATBannerAd::setListener(&slow);
    script::raiseBanner([](ATBannerListener& l) { l.onBannerLoaded("b"); });
    {
        // Without this wait, the listener could be removed before its callback began, and there
        // would be nothing to wait for. The lock ends with the block; if it were still held during
        // removeListener(), the callback could not take m back and neither side would get any
        // further.
        std::unique_lock lock(slow.m);
        ASSERT_TRUE(slow.cv.wait_for(lock, std::chrono::seconds(10), [&] { return slow.entered; }));
    }
    // The release has to come from another thread, since this one is busy in removeListener(). The
    // thread starts after the ASSERT above because leaving the test with an unjoined std::thread
    // would terminate the program.
    std::thread releaser([&] {
        std::lock_guard lock(slow.m);
        slow.release = true;
        slow.cv.notify_all();
    });
    ATBannerAd::removeListener(&slow);
    {
        std::lock_guard lock(slow.m);
        // Read straight after removal: if removeListener() had returned early, the callback could
        // still be inside and left still false.
        EXPECT_TRUE(slow.left);
    }
    // Must come before slow goes out of scope, as the thread uses its mutex and condition
    // variable.
    releaser.join();
}

// Covers the other direction, from the game to the network. Calls of all formats share one list,
// so their order across formats is checked too. Asking for readiness is recorded like any other
// call.
TEST_F(TopOnScriptTest, RecordsEveryCallInOrderWithItsArguments) {
    ATSDK::setChannel("desktop");
    ATSDK::setLogDebug(true);
    ATSDK::initSDK("a123", "k456");
    // The size has to come out as "1080x200 px" in the recorded text.
    ATBannerAd::loadBannerAd("b1", ATBannerExtras{ATSize{1080, 200, true}});
    ATBannerAd::showBannerAd("b1", ATBannerPosition::Top);
    ATBannerAd::hideBannerAd("b1");
    // Without a position, the recorded text holds just the unit id; the position from the earlier
    // show is not repeated.
    ATBannerAd::showBannerAd("b1");
    ATBannerAd::removeBannerAd("b1");
    ATInterstitialAd::loadAd("i1", {});
    ATInterstitialAd::showAd("i1");
    // Extras are recorded by their number only: this one pair reads "1 extras", the empty map
    // above "0 extras".
    ATRewardedVideo::loadAd("r1", {{"user", "u"}});
    // Prepares the answer for hasAdReady(). It belongs to the script and not to the network's
    // interface, so it is missing from the expected list.
    script::setAdReady("r1", true);
    EXPECT_TRUE(ATRewardedVideo::hasAdReady("r1"));
    ATRewardedVideo::showAd("r1");

    std::vector<std::string> texts;
    for (const auto& call : script().calls("topon"))
        texts.push_back(call.toString());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "topon.setChannel(desktop)", "topon.setLogDebug(true)", "topon.initSDK(a123, k456)",
                         "topon.loadBannerAd(b1, 1080x200 px)", "topon.showBannerAd(b1, top)",
                         "topon.hideBannerAd(b1)", "topon.showBannerAd(b1)", "topon.removeBannerAd(b1)",
                         "topon.loadInterstitialAd(i1, 0 extras)", "topon.showInterstitialAd(i1)",
                         "topon.loadRewardedVideoAd(r1, 1 extras)", "topon.hasRewardedVideoAdReady(r1)",
                         "topon.showRewardedVideoAd(r1)"}));
    // The recorded call keeps the app key as an argument, but the key must not turn up in the log.
    EXPECT_FALSE(headless().log().contains("k456"));
}

// The first notice blocks the delivering thread in the gate and two more queue up behind it.
// Shutdown has to discard those two, so the gate is entered once in all.
TEST_F(TopOnScriptTest, ShutdownDropsNoticesStillPending) {
    HandlerGate gate;
    struct Blocking : ATRewardedVideoListener {
        HandlerGate* gate = nullptr;
        void onRewardedVideoLoaded(const std::string&) override { gate->hold(); }
    } listener;
    // Has to be set before registration, because the callback uses the pointer without a check.
    listener.gate = &gate;
    ATRewardedVideo::setListener(&listener);
    script::raiseRewardedVideo([](ATRewardedVideoListener& l) { l.onRewardedVideoLoaded("r"); });
    // Makes sure the first notice has left the queue; otherwise the count below could be 3 instead
    // of 2.
    ASSERT_TRUE(gate.waitEntered());
    script::raiseRewardedVideo([](ATRewardedVideoListener& l) { l.onRewardedVideoLoaded("r"); });
    script::raiseRewardedVideo([](ATRewardedVideoListener& l) { l.onRewardedVideoLoaded("r"); });
    EXPECT_EQ(script::pendingEvents(), 2u);

    // The count is passed as a function so that the helper reads the value of the moment, not the
    // 2 from above.
    shutdownWhileHeld(gate, [] { return script::pendingEvents(); });
    EXPECT_EQ(gate.entries(), 1);
    // Nothing is left to deliver, so waiting must succeed. The second look at entries() catches a
    // notice that slipped through after the first.
    EXPECT_TRUE(script::waitForDelivery());
    EXPECT_EQ(gate.entries(), 1);
}

} // namespace
} // namespace ghost::topon
