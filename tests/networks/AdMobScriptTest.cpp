#include <gtest/gtest.h>

#include "networks/admob/AdMobScript.h"
#include "networks/admob/MobileAds.h"
#include "tests/networks/NetworkFixture.h"

namespace ghost::admob {
namespace {

using networks::CallRecord;
using networks::testsupport::HandlerGate;
using networks::testsupport::ScriptedNetworkTest;
using networks::testsupport::Seen;
using networks::testsupport::SeenLog;

// Two handlers on each event, so "several handlers per event, in order" shows too.
template <class Ad> void watchCommon(Ad& ad, SeenLog& log) {
    for (const char* who : {"a", "b"}) {
        // Each handler keeps its own copy of the name, which ends with this loop pass. The log is
        // held by reference and has to outlive the delivery.
        std::string w = who;
        ad.OnAdLoaded.add([&log, w](const AdObject&, const AdEventArgs&) { log.add("loaded:" + w); });
        ad.OnAdFailedToLoad.add([&log, w](const AdObject&, const AdFailedToLoadEventArgs& e) {
            log.add("failed:" + w, e.message);
        });
        ad.OnAdOpening.add([&log, w](const AdObject&, const AdEventArgs&) { log.add("opening:" + w); });
        ad.OnAdClosed.add(
            [&log, w](const AdObject&, const AdEventArgs& e) { log.add("closed:" + w, e.toString()); });
    }
}

class AdMobScriptTest : public ScriptedNetworkTest {};

TEST_F(AdMobScriptTest, EveryBannerAndInterstitialEventReachesEachHandlerOnTheClientThread) {
    SeenLog log;
    auto banner = std::make_shared<BannerView>("banner-unit", AdSize::Banner, AdPosition::Bottom);
    auto inter = std::make_shared<InterstitialAd>("inter-unit");
    watchCommon(*banner, log);
    banner->OnAdLeavingApplication.add(
        [&log](const AdObject& s, const AdEventArgs&) { log.add("leaving", s.unitId()); });
    watchCommon(*inter, log);
    inter->OnAdLeavingApplication.add(
        [&log](const AdObject& s, const AdEventArgs&) { log.add("leaving", s.unitId()); });

    // Both kinds go through the base type, so the same raise functions must serve each of them.
    for (std::shared_ptr<AdObject> ad :
         {std::shared_ptr<AdObject>(banner), std::shared_ptr<AdObject>(inter)}) {
        script::raiseLoaded(ad);
        script::raiseFailedToLoad(ad, "No fill.");
        script::raiseOpening(ad);
        script::raiseClosed(ad);
        script::raiseLeavingApplication(ad);
    }
    // Without this wait the log could be read while handlers are still adding to it.
    ASSERT_TRUE(script::waitForDelivery());

    // The last field says that the handler ran on the client thread. For each event "a" comes
    // before "b", the order in which they were added.
    std::vector<Seen> once = {
        {"loaded:a", "", true},
        {"loaded:b", "", true},
        {"failed:a", "No fill.", true},
        {"failed:b", "No fill.", true},
        {"opening:a", "", true},
        {"opening:b", "", true},
        {"closed:a", "AdEventArgs", true},
        {"closed:b", "AdEventArgs", true},
    };
    // Everything for the banner comes before anything for the interstitial, as raised: 8 entries
    // and one "leaving" for each, 18 in all.
    std::vector<Seen> expected = once;
    expected.push_back({"leaving", "banner-unit", true});
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back({"leaving", "inter-unit", true});
    EXPECT_EQ(log.all(), expected);
}

TEST_F(AdMobScriptTest, EveryRewardedEventReachesItsHandlerOnTheClientThread) {
    SeenLog log;
    auto ad = std::make_shared<RewardedAd>("rv-unit");
    ad->OnAdLoaded.add([&](const AdObject&, const AdEventArgs&) { log.add("loaded"); });
    ad->OnAdFailedToLoad.add(
        [&](const AdObject&, const AdFailedToLoadEventArgs& e) { log.add("failedToLoad", e.message); });
    ad->OnAdOpening.add([&](const AdObject&, const AdEventArgs&) { log.add("opening"); });
    ad->OnAdFailedToShow.add(
        [&](const AdObject&, const AdErrorEventArgs& e) { log.add("failedToShow", e.message); });
    // Logs the reward as text, which checks the type and the amount together: 2.5 has to keep its
    // fraction.
    ad->OnUserEarnedReward.add([&](const AdObject&, const Reward& r) { log.add("reward", r.toString()); });
    ad->OnAdClosed.add([&](const AdObject&, const AdEventArgs&) { log.add("closed"); });

    script::raiseLoaded(ad);
    script::raiseFailedToLoad(ad, "Network error.");
    script::raiseOpening(ad);
    script::raiseFailedToShow(ad, "Ad is not ready.");
    script::raiseUserEarnedReward(ad, Reward{"coins", 2.5});
    script::raiseClosed(ad);
    ASSERT_TRUE(script::waitForDelivery());

    EXPECT_EQ(log.all(), (std::vector<Seen>{{"loaded", "", true},
                                            {"failedToLoad", "Network error.", true},
                                            {"opening", "", true},
                                            {"failedToShow", "Ad is not ready.", true},
                                            {"reward", "Reward(coins, 2.5)", true},
                                            {"closed", "", true}}));
}

TEST_F(AdMobScriptTest, RecordsEveryCallInOrderWithItsArguments) {
    MobileAds::initialize([](const InitializationStatus&) {});
    auto banner = std::make_shared<BannerView>("b1", AdSize::Banner, AdPosition::Bottom);
    banner->loadAd(AdRequest::Builder().build());
    banner->show();
    banner->hide();
    banner->destroy();
    auto inter = std::make_shared<InterstitialAd>("i1");
    inter->loadAd(AdRequest::Builder().build());
    // The query is recorded like any other call and becomes the last entry below. It is false
    // because a load request alone fills nothing.
    EXPECT_FALSE(inter->isLoaded());

    std::vector<std::string> texts;
    for (const auto& call : script().calls("admob"))
        texts.push_back(call.toString());
    // Object creation is recorded too, and the banner size appears as width by height.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "admob.initialize()", "admob.createBannerView(b1, 320x50, Bottom)",
                         "admob.loadAd(banner, b1)", "admob.show(banner, b1)", "admob.hide(banner, b1)",
                         "admob.destroy(banner, b1)", "admob.createInterstitialAd(i1)",
                         "admob.loadAd(interstitial, i1)", "admob.isLoaded(interstitial, i1)"}));
}

TEST_F(AdMobScriptTest, InitializationCallbackRunsOnTheClientThreadOnlyWhenCompleted) {
    SeenLog log;
    MobileAds::initialize([&](const InitializationStatus& s) { log.add("init", s.toString()); });
    ASSERT_TRUE(script::waitForDelivery());
    // Nothing has completed the start yet, so even after the wait the callback must not have run.
    EXPECT_EQ(log.size(), 0u);
    EXPECT_FALSE(MobileAds::isInitialized());

    script::completeInitialization("Admob: Ready");
    ASSERT_TRUE(script::waitForDelivery());
    // The flag changes with the completion, not with the call to initialize.
    EXPECT_TRUE(MobileAds::isInitialized());
    EXPECT_EQ(log.all(), (std::vector<Seen>{{"init", "Admob: Ready", true}}));
}

TEST_F(AdMobScriptTest, IsLoadedHoldsFromTheLoadedEventUntilTheShow) {
    auto inter = std::make_shared<InterstitialAd>("i1");
    inter->loadAd(AdRequest::Builder().build());
    // Loading was only asked for; the loaded event is what sets the state.
    EXPECT_FALSE(inter->isLoaded());
    script::raiseLoaded(inter);
    ASSERT_TRUE(script::waitForDelivery());
    EXPECT_TRUE(inter->isLoaded());
    inter->show();
    // Showing uses the fill up, so another load is needed before the next one.
    EXPECT_FALSE(inter->isLoaded());

    // A second show of the same fill is not passed on.
    inter->show();
    // Both calls are recorded, including the one that had nothing to show.
    EXPECT_EQ(script().count("admob", "show"), 2u);
}

TEST_F(AdMobScriptTest, DestroyedObjectDropsLoadOutcomesButAnAdOnScreenStillCloses) {
    SeenLog log;
    auto inter = std::make_shared<InterstitialAd>("i1");
    watchCommon(*inter, log);
    // Destroyed before the events are raised, so each event meets an object that is already gone
    // for its owner.
    inter->destroy();
    script::raiseLoaded(inter);
    script::raiseFailedToLoad(inter, "No fill.");
    script::raiseClosed(inter);
    ASSERT_TRUE(script::waitForDelivery());
    // Two entries for one event, one from each handler. The loaded and failed events leave no
    // trace.
    EXPECT_EQ(log.all(),
              (std::vector<Seen>{{"closed:a", "AdEventArgs", true}, {"closed:b", "AdEventArgs", true}}));
    // The dropped loaded event must not mark the ad as loaded either.
    EXPECT_FALSE(inter->isLoaded());
}

TEST_F(AdMobScriptTest, DroppedObjectStillRaisesItsPendingEvents) {
    SeenLog log;
    auto rewarded = std::make_shared<RewardedAd>("rv");
    rewarded->OnAdClosed.add(
        [&](const AdObject& sender, const AdEventArgs&) { log.add("closed", sender.unitId()); });
    // Raised while the test still holds the ad; the handler may run only after the reset below,
    // and the sender must still be usable then.
    script::raiseClosed(rewarded);
    rewarded.reset(); // the controller replaced it
    ASSERT_TRUE(script::waitForDelivery());
    EXPECT_EQ(log.all(), (std::vector<Seen>{{"closed", "rv", true}}));
    // After delivery nothing keeps the ad alive, so the lookup by unit finds none.
    EXPECT_EQ(script::rewardedAd("rv"), nullptr);
    // The count of objects made does not fall when one goes away.
    EXPECT_EQ(script::objectsMade("rv"), 1u);
}

TEST_F(AdMobScriptTest, ShutdownDropsEventsStillPending) {
    auto banner = std::make_shared<BannerView>("b1", AdSize::Banner, AdPosition::Top);
    HandlerGate gate;
    // Holds the client thread inside the handler, so that later events pile up behind it.
    banner->OnAdLoaded.add([&](const AdObject&, const AdEventArgs&) { gate.hold(); });
    script::raiseLoaded(banner);
    // Makes sure the first event has left the queue; otherwise the count below could be 4.
    ASSERT_TRUE(gate.waitEntered());
    // The first event is being handled; these three wait behind it.
    script::raiseLoaded(banner);
    script::raiseLoaded(banner);
    script::raiseLoaded(banner);
    // Four were raised; the one being handled is no longer pending.
    EXPECT_EQ(script::pendingEvents(), 3u);

    shutdownWhileHeld(gate, [] { return script::pendingEvents(); });
    // Only the held event ever reached the handler.
    EXPECT_EQ(gate.entries(), 1);
    // The wait must succeed after a shutdown too, and the second look shows that no dropped event
    // arrives late.
    EXPECT_TRUE(script::waitForDelivery());
    EXPECT_EQ(gate.entries(), 1);
}

} // namespace
} // namespace ghost::admob
