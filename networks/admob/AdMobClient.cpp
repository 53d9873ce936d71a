#include "networks/admob/AdMobClient.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/Log.h"
#include "engine/ads/AdSurface.h"
#include "networks/admob/AdMobScript.h"
#include "networks/admob/BannerView.h"
#include "networks/admob/InterstitialAd.h"
#include "networks/admob/MobileAds.h"
#include "networks/admob/RewardedAd.h"
#include "networks/common/ClientThread.h"
#include "networks/common/DriverState.h"
#include "networks/common/SandboxScheduler.h"

namespace ghost::admob {

const AdSize AdSize::Banner{320, 50};

std::string Reward::toString() const {
    std::ostringstream amountText;
    amountText << amount;
    return "Reward(" + type + ", " + amountText.str() + ")";
}

namespace detail {
namespace {

const std::vector<std::string> LOAD_FAILURES = {"No fill.", "Network error.", "Request timed out."};
const Reward SANDBOX_REWARD{"coins", 10.0};

struct ClientState {
    std::mutex mutex;
    networks::ClientThread thread{"admob-client"};
    bool initialized = false;
    bool initializing = false;
    std::vector<MobileAds::InitializationCallback> pendingInit;
    std::vector<AdObject*> live; // creation order
    std::map<std::string, size_t> made;
    std::optional<networks::SandboxDice> dice;
};

ClientState& state() {
    // Never destroyed: ad objects held in static storage elsewhere may outlive it at exit.
    static auto* s = new ClientState();
    return *s;
}

// The state stays for late ad objects, but its thread ends with the program's statics.
struct ThreadStopper {
    ~ThreadStopper() { state().thread.stop(); }
} threadStopper;

networks::SandboxDice& dice(ClientState& s) {
    if (!s.dice) s.dice.emplace(networks::driver::settingsFor(networks::driver::Network::AdMob));
    return *s.dice;
}

template <class Fn> void withEvents(AdObject& ad, Fn&& fn) {
    if (auto* b = dynamic_cast<BannerView*>(&ad))
        fn(*b);
    else if (auto* i = dynamic_cast<InterstitialAd*>(&ad))
        fn(*i);
    else if (auto* r = dynamic_cast<RewardedAd*>(&ad))
        fn(*r);
}

void raiseOnThread(AdObject& ad, EventKind kind, const std::string& message, const Reward& reward) {
    const AdEventArgs none;
    if (auto* r = dynamic_cast<RewardedAd*>(&ad)) {
        switch (kind) {
        case EventKind::Loaded:
            r->OnAdLoaded.raise(ad, none);
            break;
        case EventKind::FailedToLoad:
            r->OnAdFailedToLoad.raise(ad, AdFailedToLoadEventArgs{message});
            break;
        case EventKind::Opening:
            r->OnAdOpening.raise(ad, none);
            break;
        case EventKind::Closed:
            r->OnAdClosed.raise(ad, none);
            break;
        case EventKind::FailedToShow:
            r->OnAdFailedToShow.raise(ad, AdErrorEventArgs{message});
            break;
        case EventKind::Reward:
            r->OnUserEarnedReward.raise(ad, reward);
            break;
        case EventKind::LeavingApplication:
            Log::warning("admob: rewarded ads raise no leaving-application event");
            break;
        }
        return;
    }
    withEvents(ad, [&](auto& obj) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(obj)>, RewardedAd>) {
            switch (kind) {
            case EventKind::Loaded:
                obj.OnAdLoaded.raise(ad, none);
                break;
            case EventKind::FailedToLoad:
                obj.OnAdFailedToLoad.raise(ad, AdFailedToLoadEventArgs{message});
                break;
            case EventKind::Opening:
                obj.OnAdOpening.raise(ad, none);
                break;
            case EventKind::Closed:
                obj.OnAdClosed.raise(ad, none);
                break;
            case EventKind::LeavingApplication:
                obj.OnAdLeavingApplication.raise(ad, none);
                break;
            case EventKind::FailedToShow:
            case EventKind::Reward:
                Log::warning("admob: only rewarded ads raise show failures and rewards");
                break;
            }
        }
    });
}

std::function<void()> eventWork(std::shared_ptr<AdObject> ad, EventKind kind, std::string message,
                                Reward reward) {
    return [ad = std::move(ad), kind, message = std::move(message), reward = std::move(reward)] {
        const bool loadOutcome = kind == EventKind::Loaded || kind == EventKind::FailedToLoad;
        if (loadOutcome && AdObjectAccess::destroyed(*ad)) return;
        if (kind == EventKind::Loaded) AdObjectAccess::loaded(*ad) = true;
        if (kind == EventKind::FailedToLoad) AdObjectAccess::loaded(*ad) = false;
        raiseOnThread(*ad, kind, message, reward);
    };
}

} // namespace

void deliver(std::shared_ptr<AdObject> ad, EventKind kind, std::string message, Reward reward) {
    if (!ad) return;
    state().thread.post(eventWork(std::move(ad), kind, std::move(message), std::move(reward)));
}

// The sandbox waits for the client's thread to hand each event on, so the handlers' posts
// reach the main-thread queue in the frame the event became due, whatever the scheduling.
void sandboxDeliver(std::shared_ptr<AdObject> ad, EventKind kind, std::string message, Reward reward) {
    if (!ad) return;
    if (!state().thread.handOver(eventWork(std::move(ad), kind, std::move(message), std::move(reward))))
        Log::error("admob: the client's thread did not hand an event on in time");
}

void onMainThread(std::function<void()> work) {
    networks::SandboxScheduler::instance().schedule(0.0, std::move(work));
}

std::shared_ptr<AdObject> owning(AdObject& ad, const char* operation) {
    auto self = ad.weak_from_this().lock();
    if (!self)
        Log::error(std::string("admob: ") + operation +
                   " on an ad object that no std::shared_ptr holds; ignored");
    return self;
}

void sandboxLoad(const std::shared_ptr<AdObject>& ad) {
    auto& s = state();
    double latency;
    bool fills;
    std::string failure;
    {
        std::lock_guard lock(s.mutex);
        auto& d = dice(s);
        latency = d.latency();
        fills = d.fills();
        failure = d.pick(LOAD_FAILURES);
    }
    // The client keeps the object until its load has an outcome, as the real one does, so a
    // replaced object still reports to the handlers added to it.
    networks::SandboxScheduler::instance().schedule(latency, [obj = ad, fills, failure] {
        if (AdObjectAccess::destroyed(*obj)) return;
        if (!fills) {
            sandboxDeliver(obj, EventKind::FailedToLoad, failure);
            return;
        }
        if (auto view = std::dynamic_pointer_cast<BannerView>(obj); view && AdObjectAccess::visible(*view))
            ads::currentSurface().showBanner(DISPLAY_NAME, view->unitId(),
                                             view->position() == AdPosition::Top ? ads::BannerEdge::Top
                                                                                 : ads::BannerEdge::Bottom);
        sandboxDeliver(obj, EventKind::Loaded);
    });
}

void sandboxShowBanner(const std::shared_ptr<BannerView>& view) {
    onMainThread([view] {
        if (AdObjectAccess::destroyed(*view) || !AdObjectAccess::visible(*view)) return;
        // A view shown before it loaded goes on screen when the load fills.
        if (!AdObjectAccess::loaded(*view)) return;
        ads::currentSurface().showBanner(DISPLAY_NAME, view->unitId(),
                                         view->position() == AdPosition::Top ? ads::BannerEdge::Top
                                                                             : ads::BannerEdge::Bottom);
    });
}

void sandboxHideBanner(const std::shared_ptr<BannerView>& view) {
    onMainThread([view] { ads::currentSurface().hideBanner(DISPLAY_NAME, view->unitId()); });
}

void sandboxRemoveBanner(const std::shared_ptr<BannerView>& view) {
    onMainThread([unit = view->unitId()] { ads::currentSurface().removeBanner(DISPLAY_NAME, unit); });
}

void sandboxShowFullScreen(const std::shared_ptr<AdObject>& ad, bool rewarded) {
    double duration;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        duration = dice(s).settings().showDuration;
    }
    onMainThread([ad, rewarded, duration] {
        ads::FullScreenAd request;
        request.network = DISPLAY_NAME;
        request.unitId = ad->unitId();
        request.kind = rewarded ? ads::FullScreenKind::Rewarded : ads::FullScreenKind::Interstitial;
        request.durationSeconds = duration;
        request.onOpened = [ad] { sandboxDeliver(ad, EventKind::Opening); };
        if (rewarded)
            request.onRewardGranted = [ad] { sandboxDeliver(ad, EventKind::Reward, {}, SANDBOX_REWARD); };
        request.onClosed = [ad] { sandboxDeliver(ad, EventKind::Closed); };
        if (!rewarded) request.onClicked = [ad] { sandboxDeliver(ad, EventKind::LeavingApplication); };
        ads::currentSurface().showFullScreen(std::move(request));
    });
}

std::function<void()> completionWork(std::string statusText) {
    return [statusText = std::move(statusText)] {
        std::vector<MobileAds::InitializationCallback> callbacks;
        {
            auto& st = state();
            std::lock_guard inner(st.mutex);
            st.initialized = true;
            st.initializing = false;
            callbacks.swap(st.pendingInit);
        }
        const InitializationStatus status(statusText);
        for (auto& cb : callbacks)
            cb(status);
    };
}

void resetClient() {
    auto& s = state();
    s.thread.stop();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    s.initializing = false;
    s.pendingInit.clear();
    s.made.clear();
    s.dice.reset();
}

} // namespace detail

using namespace detail;

AdObject::AdObject(std::string unitId) : m_unitId(std::move(unitId)) {
    networks::driver::ensureResetHook();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.live.push_back(this);
    ++s.made[m_unitId];
}

AdObject::~AdObject() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.live.erase(std::remove(s.live.begin(), s.live.end(), this), s.live.end());
}

void MobileAds::initialize(InitializationCallback onComplete) {
    networks::driver::ensureResetHook();
    networks::driver::record(NETWORK, "initialize");
    auto& s = state();
    bool startSandbox = false;
    bool already = false;
    {
        std::lock_guard lock(s.mutex);
        already = s.initialized;
        if (!already) {
            if (onComplete) s.pendingInit.push_back(std::move(onComplete));
            if (!s.initializing && !networks::driver::scripted()) startSandbox = true;
            s.initializing = true;
        }
    }
    if (already) {
        if (onComplete)
            s.thread.post([cb = std::move(onComplete)] { cb(InitializationStatus("AdMob: Ready")); });
        return;
    }
    if (startSandbox) {
        double latency;
        {
            std::lock_guard lock(s.mutex);
            latency = dice(s).latency();
        }
        networks::SandboxScheduler::instance().schedule(latency, [] {
            if (!state().thread.handOver(completionWork("AdMob: Ready")))
                Log::error("admob: the client's thread did not complete start-up in time");
        });
    }
}

bool MobileAds::isInitialized() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

namespace script {
namespace {

template <class T> std::shared_ptr<T> newest(const std::string& unitId) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (size_t i = s.live.size(); i-- > 0;) {
        AdObject* ad = s.live[i];
        if (ad->unitId() != unitId) continue;
        if (auto typed = std::dynamic_pointer_cast<T>(ad->weak_from_this().lock())) return typed;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<BannerView> bannerView(const std::string& unitId) {
    return newest<BannerView>(unitId);
}
std::shared_ptr<InterstitialAd> interstitial(const std::string& unitId) {
    return newest<InterstitialAd>(unitId);
}
std::shared_ptr<RewardedAd> rewardedAd(const std::string& unitId) {
    return newest<RewardedAd>(unitId);
}

size_t objectsMade(const std::string& unitId) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.made.find(unitId);
    return it == s.made.end() ? 0 : it->second;
}

void completeInitialization(const std::string& statusText) {
    state().thread.post(completionWork(statusText));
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
void raiseUserEarnedReward(const std::shared_ptr<RewardedAd>& ad, const Reward& reward) {
    deliver(ad, EventKind::Reward, {}, reward);
}

bool waitForDelivery(std::chrono::milliseconds timeout) {
    return state().thread.waitIdle(timeout);
}

size_t pendingEvents() {
    return state().thread.pending();
}

} // namespace script

} // namespace ghost::admob
