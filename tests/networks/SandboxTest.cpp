/*
 * Runs the AdMob, TopOn and Unity Ads clients against the sandbox in a headless engine and checks
 * which callbacks come, in what order, after how much engine time and with what effect on the ad
 * surface. A typical test installs settings, attaches handlers that write to a SeenLog, loads and
 * shows an ad, and steps frames until the log has grown. AdMob and TopOn call back off the test's
 * thread, so stepping for them also waits for delivery; Unity Ads calls back on the test's thread.
 * Listeners are locals, so each test removes its own before returning.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ads/AdSurface.h"
#include "engine/ads/HeadlessAdSurface.h"
#include "networks/admob/AdMobScript.h"
#include "networks/admob/MobileAds.h"
#include "networks/common/DriverState.h"
#include "networks/topon/ATBannerAd.h"
#include "networks/topon/ATInterstitialAd.h"
#include "networks/topon/ATRewardedVideo.h"
#include "networks/topon/ATSDK.h"
#include "networks/topon/TopOnScript.h"
#include "networks/unityads/Advertisement.h"
#include "tests/networks/NetworkFixture.h"

namespace ghost::networks {
namespace {

using testsupport::SandboxNetworkTest;
using testsupport::Seen;
using testsupport::SeenLog;

class SandboxTest : public SandboxNetworkTest {
protected:
    /// Steps frames until the log holds n entries, letting the clients' threads catch up.
    bool stepUntilSeen(const SeenLog& log, size_t n, int maxFrames = 2000) {
        // The handlers run on other threads, so both networks are waited for before the log is
        // counted. An event sent in one frame is then logged before the next frame begins, and
        // times measured in frames or engine seconds do not depend on thread scheduling. Unity Ads
        // needs no such wait, which is why its tests call the engine's stepUntil directly.
        return headless().stepUntil(
            [&] {
                admob::script::waitForDelivery();
                topon::script::waitForDelivery();
                return log.size() >= n;
            },
            maxFrames);
    }
    // Engine time in seconds, which advances as frames are stepped; the waits and show durations
    // below are measured with it, not with a wall clock.
    double now() { return headless().engine().time().time; }
    std::vector<std::string> names(const SeenLog& log) {
        std::vector<std::string> out;
        for (const auto& s : log.all())
            out.push_back(s.what);
        return out;
    }
};

// Logs the four interstitial events, with text only for a failure. The handlers keep a reference
// to log, so it has to outlive the ad's callbacks; callers declare it before the ad.
void watch(admob::InterstitialAd& ad, SeenLog& log) {
    using namespace admob;
    ad.OnAdLoaded.add([&](const AdObject&, const AdEventArgs&) { log.add("loaded"); });
    ad.OnAdFailedToLoad.add(
        [&](const AdObject&, const AdFailedToLoadEventArgs& e) { log.add("failed", e.message); });
    ad.OnAdOpening.add([&](const AdObject&, const AdEventArgs&) { log.add("opening"); });
    ad.OnAdClosed.add([&](const AdObject&, const AdEventArgs&) { log.add("closed"); });
}

TEST_F(SandboxTest, AdMobInterstitialFillsWithinTheLatencyAndClosesAfterTheShowDuration) {
    useSandbox(fixedSeeds());
    SeenLog init;
    admob::MobileAds::initialize(
        [&](const admob::InitializationStatus& s) { init.add("init", s.toString()); });
    ASSERT_TRUE(stepUntilSeen(init, 1));
    // The completion handler must run on the client's thread, as the load and show handlers do,
    // and not inside initialize or a frame step.
    EXPECT_TRUE(init.all().front().offTestThread);
    EXPECT_FALSE(init.all().front().text.empty());

    SeenLog log;
    auto ad = std::make_shared<admob::InterstitialAd>("inter");
    watch(*ad, log);
    const double requested = now();
    ad->loadAd(admob::AdRequest::Builder().build());
    ASSERT_TRUE(stepUntilSeen(log, 1));
    const double latency = now() - requested;
    // The fixed seeds leave the default latency range of 0.5 to 1.5 seconds in place. Time moves
    // in whole frames, so an outcome may be noticed slightly late, which the extra 0.05 on the
    // upper bound allows for.
    EXPECT_GE(latency, 0.5);
    EXPECT_LE(latency, 1.5 + 0.05);
    ASSERT_TRUE(ad->isLoaded());

    ad->show();
    ASSERT_TRUE(stepUntilSeen(log, 2));
    // The second entry is "opening" and the third "closed", so the full-screen flag is sampled
    // once while the ad is up and once after it has gone.
    EXPECT_TRUE(ads::fullScreenAdShowing());
    const double opened = now();
    ASSERT_TRUE(stepUntilSeen(log, 3));
    // The default show duration is 3 seconds; the tolerance again covers the rounding to frames.
    EXPECT_NEAR(now() - opened, 3.0, 0.05);
    EXPECT_FALSE(ads::fullScreenAdShowing());
    EXPECT_EQ(names(log), (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(SandboxTest, RewardedVideosGrantTheirRewardBeforeClosing) {
    useSandbox(fixedSeeds());
    SeenLog admobLog;
    auto rewarded = std::make_shared<admob::RewardedAd>("rv");
    rewarded->OnAdLoaded.add(
        [&](const admob::AdObject&, const admob::AdEventArgs&) { admobLog.add("loaded"); });
    rewarded->OnAdOpening.add(
        [&](const admob::AdObject&, const admob::AdEventArgs&) { admobLog.add("opening"); });
    rewarded->OnUserEarnedReward.add(
        [&](const admob::AdObject&, const admob::Reward& r) { admobLog.add("reward", r.toString()); });
    rewarded->OnAdClosed.add(
        [&](const admob::AdObject&, const admob::AdEventArgs&) { admobLog.add("closed"); });
    rewarded->loadAd(admob::AdRequest::Builder().build());
    ASSERT_TRUE(stepUntilSeen(admobLog, 1));
    rewarded->show();
    // Four entries are awaited because the reward is an event of its own between opening and
    // closing. A reward that came after "closed" would fail the order check below.
    ASSERT_TRUE(stepUntilSeen(admobLog, 4));
    EXPECT_EQ(names(admobLog), (std::vector<std::string>{"loaded", "opening", "reward", "closed"}));

    struct TopOnListener : topon::ATRewardedVideoListener {
        SeenLog log;
        void onRewardedVideoLoaded(const std::string&) override { log.add("loaded"); }
        void onRewardedVideoPlayStarted(const std::string&, const topon::ATCallbackInfo&) override {
            log.add("started");
        }
        void onRewardedVideoPlayEnded(const std::string&, const topon::ATCallbackInfo&) override {
            log.add("ended");
        }
        void onRewardedVideoReward(const std::string&, const topon::ATCallbackInfo&) override {
            log.add("reward");
        }
        void onRewardedVideoClosed(const std::string&, bool rewarded, const topon::ATCallbackInfo&) override {
            // TopOn repeats in the closing callback whether the reward was earned; keeping the
            // flag as text lets the test check it along with the separate reward event.
            log.add("closed", rewarded ? "rewarded" : "not rewarded");
        }
    } topOn;
    // Start-up has to precede the load: a TopOn load made before it fails, as
    // TopOnLoadsBeforeStartUpFail shows.
    topon::ATSDK::initSDK("app", "key");
    topon::ATRewardedVideo::setListener(&topOn);
    topon::ATRewardedVideo::loadAd("trv", {});
    ASSERT_TRUE(stepUntilSeen(topOn.log, 1));
    EXPECT_TRUE(topon::ATRewardedVideo::hasAdReady("trv"));
    topon::ATRewardedVideo::showAd("trv");
    // TopOn reports the end of the video separately from the closing, so its sequence has five
    // entries where AdMob's has four.
    ASSERT_TRUE(stepUntilSeen(topOn.log, 5));
    EXPECT_EQ(names(topOn.log), (std::vector<std::string>{"loaded", "started", "ended", "reward", "closed"}));
    EXPECT_EQ(topOn.log.all().back().text, "rewarded");
    topon::ATRewardedVideo::removeListener(&topOn);
}

// Logs the unit in the text field, or the message for an error. A finish joins unit and result, as
// in "rewardedVideo Finished", so one Seen comparison covers both.
struct UnityListener : unityads::IUnityAdsListener {
    SeenLog log;
    void onUnityAdsReady(const std::string& u) override { log.add("ready", u); }
    void onUnityAdsDidError(const std::string& m) override { log.add("error", m); }
    void onUnityAdsDidStart(const std::string& u) override { log.add("start", u); }
    void onUnityAdsDidFinish(const std::string& u, unityads::ShowResult r) override {
        log.add("finish", u + " " + unityads::toString(r));
    }
};

TEST_F(SandboxTest, UnityUnitsBecomeReadyByThemselvesAndAgainAfterEachShow) {
    auto settings = fixedSeeds();
    // Only "video" is configured. The test gets "rewardedVideo" going just by asking for it, so
    // both ways a unit can come into use are covered.
    settings["unityads"].units = {"video"};
    useSandbox(settings);
    UnityListener listener;
    unityads::Advertisement::addListener(&listener);
    unityads::Advertisement::initialize("1234567", true);
    EXPECT_FALSE(unityads::Advertisement::isReady("rewardedVideo")); // first asked: ready a latency later

    ASSERT_TRUE(headless().stepUntil([&] { return listener.log.size() >= 2; }, 200));
    auto ready = listener.log.all();
    // Each unit has its own latency, so either may be ready first. Sorting by text puts
    // "rewardedVideo" before "video" and makes the comparison independent of that order.
    std::sort(ready.begin(), ready.end(), [](const Seen& a, const Seen& b) { return a.text < b.text; });
    EXPECT_EQ(ready, (std::vector<Seen>{{"ready", "rewardedVideo", false}, {"ready", "video", false}}));

    unityads::Advertisement::show("rewardedVideo");
    // Showing uses up the loaded ad at once, before a frame has been stepped; the unit is ready
    // again only after the next load.
    EXPECT_FALSE(unityads::Advertisement::isReady("rewardedVideo"));
    // The two entries from before plus start, finish and the new ready make five. The frame limit
    // is larger than for the first wait because this one spans a 3 second show and then a reload
    // of up to 1.5 seconds.
    ASSERT_TRUE(headless().stepUntil([&] { return listener.log.size() >= 5; }, 600));
    const auto all = listener.log.all();
    // Skips the two ready events already checked, so that only what followed the show is compared,
    // and in exact order.
    EXPECT_EQ(std::vector<Seen>(all.begin() + 2, all.end()),
              (std::vector<Seen>{{"start", "rewardedVideo", false},
                                 {"finish", "rewardedVideo Finished", false},
                                 {"ready", "rewardedVideo", false}}));
    EXPECT_TRUE(unityads::Advertisement::isReady("rewardedVideo"));
    unityads::Advertisement::removeListener(&listener);
}

TEST_F(SandboxTest, WithoutFillEveryNetworkReportsARealisticFailure) {
    auto settings = fixedSeeds();
    // With a fill rate of zero no load can succeed, so the outcome is certain while the reason for
    // it is still drawn by the dice.
    settings["admob"].fillRate = settings["topon"].fillRate = settings["unityads"].fillRate = 0.0;
    settings["unityads"].units = {"video"};
    useSandbox(settings);
    // Which of the three reasons comes up depends on the seed, so the test accepts each of them.
    // AdMob's wording ends in a full stop and TopOn's does not, hence two lists.
    const std::vector<std::string> admobTexts = {"No fill.", "Network error.", "Request timed out."};
    const std::vector<std::string> otherTexts = {"No fill", "Network error", "Request timed out"};

    SeenLog admobLog;
    auto ad = std::make_shared<admob::InterstitialAd>("inter");
    watch(*ad, admobLog);
    ad->loadAd(admob::AdRequest::Builder().build());

    // Only the failure callback is overridden, so a load that filled would leave the log empty and
    // the wait below would run out of frames.
    struct TopOnListener : topon::ATInterstitialListener {
        SeenLog log;
        void onInterstitialLoadFailed(const std::string& u, const std::string& c,
                                      const std::string& m) override {
            log.add(u + " " + c, m);
        }
    } topOn;
    topon::ATSDK::initSDK("app", "key");
    topon::ATInterstitialAd::setListener(&topOn);
    topon::ATInterstitialAd::loadAd("ti", {});

    UnityListener unity;
    unityads::Advertisement::addListener(&unity);
    // There is no explicit load for Unity Ads: initialising starts the configured unit "video" by
    // itself, and its failure must name that unit in the message.
    unityads::Advertisement::initialize("1234567", false);

    ASSERT_TRUE(stepUntilSeen(admobLog, 1));
    ASSERT_TRUE(stepUntilSeen(topOn.log, 1));
    ASSERT_TRUE(headless().stepUntil([&] { return unity.log.size() >= 1; }, 200));

    EXPECT_EQ(admobLog.all().front().what, "failed");
    EXPECT_NE(std::find(admobTexts.begin(), admobTexts.end(), admobLog.all().front().text), admobTexts.end());
    EXPECT_FALSE(ad->isLoaded());
    EXPECT_NE(std::find(otherTexts.begin(), otherTexts.end(), topOn.log.all().front().text),
              otherTexts.end());
    EXPECT_FALSE(topon::ATInterstitialAd::hasAdReady("ti"));
    EXPECT_EQ(unity.log.all().front().what, "error");
    EXPECT_NE(unity.log.all().front().text.find("video"), std::string::npos);
    EXPECT_FALSE(unityads::Advertisement::isReady("video"));
    topon::ATInterstitialAd::removeListener(&topOn);
    unityads::Advertisement::removeListener(&unity);
}

TEST_F(SandboxTest, AFixedSeedRepeatsTheRun) {
    // Installs the same seeds anew on each call, which starts the draws over, and returns for each
    // of five ads the frame in which it loaded, relative to the first unit's. Both runs share one
    // engine, so the second starts at a later frame.
    auto run = [this] {
        useSandbox(fixedSeeds());
        SeenLog log;
        std::vector<std::shared_ptr<admob::InterstitialAd>> ads;
        for (int i = 0; i < 5; ++i) {
            auto ad = std::make_shared<admob::InterstitialAd>("unit" + std::to_string(i));
            const std::string unit = ad->unitId();
            const auto* engine = &headless().engine();
            // The handler runs on the client's thread but reads the engine's frame number.
            // stepUntilSeen waits for delivery before it steps again, so the number is that of the
            // frame in which the load was reported. The unit is captured by value because the loop
            // variable ends with each round.
            ad->OnAdLoaded.add([&log, unit, engine](const admob::AdObject&, const admob::AdEventArgs&) {
                log.add(unit, std::to_string(engine->time().frameCount));
            });
            ad->loadAd(admob::AdRequest::Builder().build());
            // Keeps the ad alive until its outcome is in; otherwise the last reference held here
            // would go at the end of the loop round.
            ads.push_back(ad);
        }
        EXPECT_TRUE(stepUntilSeen(log, 5));
        auto seen = log.all();
        // Entries arrive in order of latency. Sorting by unit name puts unit0 to unit4 at indexes
        // 0 to 4 in both runs, and one digit each keeps the text order equal to the number order.
        std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.what < b.what; });
        std::vector<int64_t> frames;
        for (const auto& s : seen)
            frames.push_back(std::stoll(s.text));
        // Makes the runs comparable although they begin at different frames: loads at frames 40,
        // 55 and 48 become 0, 15 and 8, and so do loads at 240, 255 and 248.
        const int64_t first = frames.front();
        for (auto& f : frames)
            f -= first;
        return frames;
    };
    const auto firstRun = run();
    const auto secondRun = run();
    EXPECT_EQ(firstRun, secondRun);
    // Looks for two neighbours that differ. Five equal offsets would also pass the comparison
    // above, so this rules out a repeat that holds only because the latency never varies.
    EXPECT_NE(std::adjacent_find(firstRun.begin(), firstRun.end(), std::not_equal_to<>()), firstRun.end())
        << "latencies vary within the range";
}

TEST_F(SandboxTest, AdsServedWithoutPersonalisationSaySoOnThePicture) {
    for (const bool personalised : {true, false}) {
        SCOPED_TRACE(personalised ? "personalised" : "non-personalised");
        // Ends the clients of the previous round so that the next one starts with new clients and
        // its own consent choice.
        shutdownClients();
        auto settings = fixedSeeds();
        settings["unityads"].units = {"video"};
        useSandbox(settings);
        // A new surface for each round means that a label left by the first round cannot satisfy
        // the checks of the second.
        auto surface = std::make_shared<ads::HeadlessAdSurface>();
        ads::setCurrentSurface(surface);
        const std::string label = personalised ? "" : NON_PERSONALISED_LABEL;

        admob::RequestConfiguration configuration;
        configuration.nonPersonalizedAds = !personalised;
        // Consent is given before the first load, since the picture shown later must reflect it;
        // TopOn and Unity Ads below get theirs before start-up too.
        admob::MobileAds::setRequestConfiguration(configuration);
        admob::MobileAds::initialize({});
        SeenLog log;
        auto ad = std::make_shared<admob::InterstitialAd>("inter");
        watch(*ad, log);
        ad->loadAd(admob::AdRequest::Builder().build());
        ASSERT_TRUE(stepUntilSeen(log, 1));
        ad->show();
        ASSERT_TRUE(stepUntilSeen(log, 2));
        EXPECT_EQ(surface->fullScreenLabel(), label) << "AdMob";
        // Waits for the interstitial to close before going on, because the Unity Ads check below
        // reads the same full-screen label.
        ASSERT_TRUE(stepUntilSeen(log, 3));

        topon::ATSDK::setGDPRLevel(personalised ? topon::ATGDPRLevel::Personalized
                                                : topon::ATGDPRLevel::Nonpersonalized);
        struct Listener : topon::ATBannerListener {
            SeenLog log;
            void onBannerLoaded(const std::string& u) override { log.add("loaded", u); }
            void onBannerImpression(const std::string& u, const topon::ATCallbackInfo&) override {
                log.add("impression", u);
            }
        } listener;
        topon::ATSDK::initSDK("app", "key");
        topon::ATBannerAd::setListener(&listener);
        topon::ATBannerAd::loadBannerAd("tb", topon::ATBannerExtras{{1280, 200, true}});
        ASSERT_TRUE(stepUntilSeen(listener.log, 1));
        topon::ATBannerAd::showBannerAd("tb", topon::ATBannerPosition::Top);
        // The impression is the second entry, and it shows that the banner is on screen before its
        // label is read.
        ASSERT_TRUE(stepUntilSeen(listener.log, 2));
        EXPECT_EQ(surface->bannerLabel("TopOn", "tb"), label) << "TopOn";
        topon::ATBannerAd::removeListener(&listener);

        unityads::MetaData gdpr("gdpr");
        gdpr.set("consent", personalised ? "true" : "false");
        unityads::Advertisement::setMetaData(gdpr);
        UnityListener unity;
        unityads::Advertisement::addListener(&unity);
        unityads::Advertisement::initialize("1234567", true);
        ASSERT_TRUE(headless().stepUntil([&] { return unity.log.size() >= 1; }, 200));
        unityads::Advertisement::show("video");
        // The first entry is "ready" for the one configured unit, the second "start", so the label
        // is read while the ad is up.
        ASSERT_TRUE(headless().stepUntil([&] { return unity.log.size() >= 2; }, 200));
        EXPECT_EQ(surface->fullScreenLabel(), label) << "Unity Ads";
        // Lets the ad run to its end, so that the full screen is free before the listener goes and
        // the next round begins.
        ASSERT_TRUE(headless().stepUntil([&] { return !ads::fullScreenAdShowing(); }, 600));
        unityads::Advertisement::removeListener(&unity);
    }
}

TEST_F(SandboxTest, TopOnBannerGoesToItsEdgeHidesAndComesBackWhereItWas) {
    useSandbox(fixedSeeds());
    auto surface = std::make_shared<ads::HeadlessAdSurface>();
    ads::setCurrentSurface(surface);
    struct Listener : topon::ATBannerListener {
        SeenLog log;
        void onBannerLoaded(const std::string& u) override { log.add("loaded", u); }
        void onBannerImpression(const std::string& u, const topon::ATCallbackInfo&) override {
            log.add("impression", u);
        }
    } listener;
    topon::ATSDK::initSDK("app", "key");
    topon::ATBannerAd::setListener(&listener);
    topon::ATBannerAd::loadBannerAd("tb", topon::ATBannerExtras{{1280, 200, true}});
    ASSERT_TRUE(stepUntilSeen(listener.log, 1));
    topon::ATBannerAd::showBannerAd("tb", topon::ATBannerPosition::Top);
    ASSERT_TRUE(stepUntilSeen(listener.log, 2));
    EXPECT_EQ(surface->bannerShownAt("TopOn", "tb"), ads::BannerEdge::Top);

    topon::ATBannerAd::hideBannerAd("tb");
    // The listener logs nothing for a hide, so there is no entry to wait for; a couple of frames
    // let the request reach the surface. The later steps in this test do the same.
    headless().step(2);
    EXPECT_EQ(surface->bannerShownAt("TopOn", "tb"), std::nullopt);
    // No position is passed, so the banner has to come back at the top edge it was given by the
    // first show.
    topon::ATBannerAd::showBannerAd("tb");
    headless().step(2);
    EXPECT_EQ(surface->bannerShownAt("TopOn", "tb"), ads::BannerEdge::Top);

    topon::ATBannerAd::removeBannerAd("tb");
    headless().step(2);
    EXPECT_EQ(surface->bannerShownAt("TopOn", "tb"), std::nullopt);
    // A position is given this time, so the only thing keeping the banner off the surface is that
    // removal dropped its loaded ad.
    topon::ATBannerAd::showBannerAd("tb", topon::ATBannerPosition::Bottom);
    headless().step(2);
    EXPECT_EQ(surface->bannerShownAt("TopOn", "tb"), std::nullopt) << "a removed banner must load again";
    topon::ATBannerAd::removeListener(&listener);
}

TEST_F(SandboxTest, AdMobBannerShownBeforeItLoadsAppearsOnceFilledAndGoesWithDestroy) {
    useSandbox(fixedSeeds());
    auto surface = std::make_shared<ads::HeadlessAdSurface>();
    ads::setCurrentSurface(surface);
    SeenLog log;
    auto view = std::make_shared<admob::BannerView>("ab", admob::AdSize::Banner, admob::AdPosition::Bottom);
    view->OnAdLoaded.add([&](const admob::AdObject&, const admob::AdEventArgs&) { log.add("loaded"); });
    view->loadAd(admob::AdRequest::Builder().build());
    // Asked for while the load is still running: the request must be remembered and take effect
    // when the ad fills, without a second call to show.
    view->show();
    headless().step(2);
    // The load takes at least half a second of engine time, so after two frames nothing may be on
    // the surface yet.
    EXPECT_EQ(surface->bannerShownAt("AdMob", "ab"), std::nullopt);
    ASSERT_TRUE(stepUntilSeen(log, 1));
    EXPECT_EQ(surface->bannerShownAt("AdMob", "ab"), ads::BannerEdge::Bottom);
    view->destroy();
    headless().step(2);
    EXPECT_EQ(surface->bannerShownAt("AdMob", "ab"), std::nullopt);
}

TEST_F(SandboxTest, UnityBannerSitsAtItsPositionAndHidingWithDestroyReleasesIt) {
    useSandbox(fixedSeeds());
    auto surface = std::make_shared<ads::HeadlessAdSurface>();
    ads::setCurrentSurface(surface);
    unityads::Advertisement::initialize("1234567", true);
    SeenLog log;
    // The position is set apart from show, which has no argument for it, so it is fixed here
    // before the banner loads.
    unityads::Advertisement::Banner::setPosition(unityads::BannerPosition::TopCenter);
    unityads::Advertisement::Banner::load(
        "ub", {[&] { log.add("loaded"); }, [&](const std::string& m) { log.add("error", m); }});
    ASSERT_TRUE(headless().stepUntil([&] { return log.size() >= 1; }, 200));
    // The first two callbacks report that the banner was shown and hidden; the other two are left
    // empty because the test expects nothing of them.
    unityads::Advertisement::Banner::show("ub",
                                          {[&] { log.add("shown"); }, [&] { log.add("hidden"); }, {}, {}});
    headless().step(2);
    EXPECT_EQ(surface->bannerShownAt("Unity Ads", "ub"), ads::BannerEdge::Top);
    // Passing true gives up the loaded banner as well as hiding it, which is why isLoaded must be
    // false afterwards; the hidden callback still has to come.
    unityads::Advertisement::Banner::hide(true);
    headless().step(2);
    EXPECT_EQ(surface->bannerShownAt("Unity Ads", "ub"), std::nullopt);
    EXPECT_FALSE(unityads::Advertisement::Banner::isLoaded());
    EXPECT_EQ(names(log), (std::vector<std::string>{"loaded", "shown", "hidden"}));
}

TEST_F(SandboxTest, AnEmptyUnitOrGameIdIsRefusedAsAnInvalidRequest) {
    useSandbox(fixedSeeds()); // every load with a unit fills
    SeenLog admobLog;
    auto ad = std::make_shared<admob::InterstitialAd>("");
    watch(*ad, admobLog);
    ad->loadAd(admob::AdRequest::Builder().build());

    // One object listens for both formats, so each entry carries its format and the unit in
    // brackets. An empty unit is then visible as "banner[] 2004".
    struct TopOnListener : topon::ATInterstitialListener, topon::ATBannerListener {
        SeenLog log;
        void onInterstitialLoadFailed(const std::string& u, const std::string& c,
                                      const std::string& m) override {
            log.add("interstitial[" + u + "] " + c, m);
        }
        void onBannerLoadFailed(const std::string& u, const std::string& c, const std::string& m) override {
            log.add("banner[" + u + "] " + c, m);
        }
    } topOn;
    topon::ATSDK::initSDK("app", "key");
    topon::ATInterstitialAd::setListener(&topOn);
    topon::ATBannerAd::setListener(&topOn);
    topon::ATInterstitialAd::loadAd("", {});
    topon::ATBannerAd::loadBannerAd("", {});

    UnityListener unity;
    unityads::Advertisement::addListener(&unity);
    unityads::Advertisement::initialize("1234567", false);
    // Asking about a new name starts a load, as the "rewardedVideo" test above relies on. For the
    // empty name the log must show one error and no ready.
    EXPECT_FALSE(unityads::Advertisement::isReady(""));
    SeenLog bannerLog;
    unityads::BannerLoadOptions options;
    options.loadCallback = [&] { bannerLog.add("loaded"); };
    options.errorCallback = [&](const std::string& m) { bannerLog.add("error", m); };
    unityads::Advertisement::Banner::load("", options);

    ASSERT_TRUE(stepUntilSeen(admobLog, 1));
    ASSERT_TRUE(stepUntilSeen(topOn.log, 2));
    // Three seconds is twice the longest default latency, so a fill or a repeated error that came
    // late would be in the logs before the exact comparisons below.
    headless().advance(3.0);
    EXPECT_EQ(admobLog.all(),
              (std::vector<Seen>{{"failed", "Invalid request: the ad unit id is empty.", true}}));
    EXPECT_FALSE(ad->isLoaded());
    auto topOnSeen = topOn.log.all();
    // The order of the two failures is not part of the contract tested here; sorting puts "banner"
    // before "interstitial".
    std::sort(topOnSeen.begin(), topOnSeen.end(),
              [](const Seen& a, const Seen& b) { return a.what < b.what; });
    EXPECT_EQ(topOnSeen,
              (std::vector<Seen>{{"banner[] 2004", "Invalid request: unit id is empty", true},
                                 {"interstitial[] 2004", "Invalid request: unit id is empty", true}}));
    EXPECT_FALSE(topon::ATInterstitialAd::hasAdReady(""));
    EXPECT_EQ(unity.log.all(),
              (std::vector<Seen>{{"error", "INVALID_ARGUMENT: placement id is empty", false}}));
    EXPECT_FALSE(unityads::Advertisement::isReady(""));
    EXPECT_EQ(bannerLog.all(),
              (std::vector<Seen>{{"error", "INVALID_ARGUMENT: placement id is empty", false}}));
    topon::ATInterstitialAd::removeListener(&topOn);
    topon::ATBannerAd::removeListener(&topOn);
    unityads::Advertisement::removeListener(&unity);
}

TEST_F(SandboxTest, UnityWithAnEmptyGameIdMakesNoUnitReady) {
    auto settings = fixedSeeds();
    settings["unityads"].units = {"video"};
    useSandbox(settings);
    UnityListener unity;
    unityads::Advertisement::addListener(&unity);
    unityads::Advertisement::initialize("", false);
    // "other" is not configured, so this would normally start a load on demand; without a game id
    // it must not.
    EXPECT_FALSE(unityads::Advertisement::isReady("other"));
    headless().advance(3.0);
    // Exactly one error is expected although both "video" and "other" were involved: the game id
    // is reported once, not for each unit.
    EXPECT_EQ(unity.log.all(), (std::vector<Seen>{{"error", "INVALID_ARGUMENT: game id is empty", false}}));
    EXPECT_FALSE(unityads::Advertisement::isReady("video"));
    EXPECT_FALSE(unityads::Advertisement::isReady("other"));
    unityads::Advertisement::removeListener(&unity);
}

TEST_F(SandboxTest, TopOnLoadsBeforeStartUpFail) {
    useSandbox(fixedSeeds());
    struct Listener : topon::ATInterstitialListener {
        SeenLog log;
        void onInterstitialLoadFailed(const std::string&, const std::string&, const std::string& m) override {
            log.add("failed", m);
        }
    } listener;
    topon::ATInterstitialAd::setListener(&listener);
    // There is no initSDK call before this, and the default fill rate is 1.0, so the failure can
    // come only from the order of the calls.
    topon::ATInterstitialAd::loadAd("ti", {});
    ASSERT_TRUE(stepUntilSeen(listener.log, 1));
    EXPECT_EQ(listener.log.all().front().text, "SDK not initialized");
    topon::ATInterstitialAd::removeListener(&listener);
}

TEST_F(SandboxTest, ShutdownWithLoadsInFlightDropsTheirOutcomes) {
    useSandbox(fixedSeeds());
    SeenLog log;
    auto ad = std::make_shared<admob::InterstitialAd>("inter");
    watch(*ad, log);
    ad->loadAd(admob::AdRequest::Builder().build());
    // One frame gets the load under way but is far shorter than the shortest latency, so its
    // outcome is still pending when the clients shut down.
    headless().step();
    shutdownClients();
    // Steps well past the 1.5 seconds at which the load would have ended at the latest, then waits
    // for delivery, so that a stray callback would be counted by the check below.
    headless().advance(3.0);
    admob::script::waitForDelivery();
    EXPECT_EQ(log.size(), 0u);
}

TEST_F(SandboxTest, DefaultSettingsComeFromThePackagedFileAndFillEveryLoad) {
    // Without an argument the settings come from the packaged file, so this test also guards the
    // contents of that file: full fill and a seed other than zero for each of the three networks.
    useSandbox();
    const auto s = sandboxSettings();
    for (const char* network : {"admob", "topon", "unityads"}) {
        EXPECT_EQ(s.of(network).fillRate, 1.0);
        EXPECT_NE(s.of(network).seed, 0u) << network << ": the packaged run is repeatable";
    }
    SeenLog log;
    auto ad = std::make_shared<admob::InterstitialAd>("inter");
    watch(*ad, log);
    ad->loadAd(admob::AdRequest::Builder().build());
    ASSERT_TRUE(stepUntilSeen(log, 1));
    EXPECT_EQ(names(log), (std::vector<std::string>{"loaded"}));
}

} // namespace
} // namespace ghost::networks
