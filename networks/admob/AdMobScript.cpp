/*
 * Lets a test play the ad network by hand: the driver ignores all requests, and the raise
 * functions send events for a chosen ad object to the client's thread. A test lets the game code
 * create its ad, finds that object by unit id, raises an event and calls waitForDelivery() before
 * it checks the result.
 */
#include "networks/admob/AdMobScript.h"

#include "networks/admob/AdMobClient.h"
#include "networks/common/ClientThread.h"

namespace ghost::admob {

namespace detail {
namespace {

/// Nothing happens by itself: a test raises every event (script functions below).
class AdMobScript final : public AdMobDriver {
public:
    void startUp() override {}
    void load(AdObject&) override {}
    void showBanner(BannerView&) override {}
    void hideBanner(BannerView&) override {}
    void removeBanner(BannerView&) override {}
    void showFullScreen(AdObject&, bool) override {}
    void refuseShow(RewardedAd&) override {}
};

// Takes the first match, so it relies on liveObjects() listing the newest first. Objects of
// another kind under the same unit id fail the cast and are passed over.
template <class T> std::shared_ptr<T> newest(const std::string& unitId) {
    for (auto& ad : liveObjects(unitId))
        if (auto typed = std::dynamic_pointer_cast<T>(ad)) return typed;
    return nullptr;
}

} // namespace

std::shared_ptr<AdMobDriver> makeScript() {
    return std::make_shared<AdMobScript>();
}

} // namespace detail

namespace script {

using namespace detail;

std::shared_ptr<BannerView> bannerView(const std::string& unitId) {
    return newest<BannerView>(unitId);
}
std::shared_ptr<InterstitialAd> interstitial(const std::string& unitId) {
    return newest<InterstitialAd>(unitId);
}
std::shared_ptr<RewardedAd> rewardedAd(const std::string& unitId) {
    return newest<RewardedAd>(unitId);
}

// The qualifier is needed: a plain objectsMade() would find this function first and call itself
// without end.
size_t objectsMade(const std::string& unitId) {
    return detail::objectsMade(unitId);
}

void completeInitialization(const std::string& statusText) {
    completeStartUp(statusText, false);
}

void raiseLoaded(const std::shared_ptr<AdObject>& ad) {
    deliver(ad, EventKind::Loaded);
}
void raiseFailedToLoad(const std::shared_ptr<AdObject>& ad, const std::string& message) {
    deliver(ad, EventKind::FailedToLoad, message);
}
void raiseOpening(const std::shared_ptr<AdObject>& ad) {
    deliver(ad, EventKind::Opening);
}
void raiseClosed(const std::shared_ptr<AdObject>& ad) {
    deliver(ad, EventKind::Closed);
}
void raiseLeavingApplication(const std::shared_ptr<AdObject>& ad) {
    deliver(ad, EventKind::LeavingApplication);
}
void raiseFailedToShow(const std::shared_ptr<RewardedAd>& ad, const std::string& message) {
    deliver(ad, EventKind::FailedToShow, message);
}
// The empty braces fill the message argument, which a reward does not use.
void raiseUserEarnedReward(const std::shared_ptr<RewardedAd>& ad, const Reward& reward) {
    deliver(ad, EventKind::Reward, {}, reward);
}

void raisePaidEvent(const std::shared_ptr<AdObject>& ad, const networks::AdValue& value) {
    deliverPaid(ad, value, false);
}

// Covers the whole client thread, not one ad. Called from a handler on that thread it can only
// time out, since the handler itself counts as running.
bool waitForDelivery(std::chrono::milliseconds timeout) {
    return clientThread().waitIdle(timeout);
}

// An event leaves the queue before it runs, so zero does not mean that the last one has finished.
size_t pendingEvents() {
    return clientThread().pending();
}

} // namespace script

} // namespace ghost::admob
