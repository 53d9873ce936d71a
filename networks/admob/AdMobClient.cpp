/*
 * Holds the state that all AdMob ad objects share and brings their events to the game on one
 * client thread. Ad objects enter themselves in the state when made and leave it when destroyed;
 * MobileAds keeps the start-up flags and the request configuration there. The driver does the
 * actual work and reports back through the deliver functions and completeStartUp, which pack each
 * event as work for that thread. One mutex guards the flags, lists, counts and configuration, and
 * it is released before callbacks or the driver's start-up run, since these may come back for it.
 */
#include "networks/admob/AdMobClient.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "engine/Log.h"
#include "networks/admob/AdMobScript.h"
#include "networks/admob/BannerView.h"
#include "networks/admob/InterstitialAd.h"
#include "networks/admob/MobileAds.h"
#include "networks/admob/RewardedAd.h"
#include "networks/common/ClientThread.h"
#include "networks/common/DriverState.h"

namespace ghost::admob {

const AdSize AdSize::Banner{320, 50};

std::string Reward::toString() const {
    std::ostringstream amountText;
    // Streamed with the default format: an amount of 10 of type "coins" reads "Reward(coins, 10)".
    amountText << amount;
    return "Reward(" + type + ", " + amountText.str() + ")";
}

namespace detail {
namespace {

// Declared ahead because state() registers it, while its body needs state().
void resetClient();

struct ClientState {
    std::mutex mutex;
    networks::ClientThread thread{"admob-client"};
    networks::DriverSlot<AdMobDriver> driver{NETWORK, makeSandbox, makeScript};
    bool initialized = false;
    bool initializing = false;
    std::vector<MobileAds::InitializationCallback> pendingInit;
    // Plain pointers that keep nothing alive: the constructor adds an entry and the destructor
    // takes it out, both under the mutex.
    std::vector<AdObject*> live; // creation order
    // Objects made per unit; unlike the live list, it does not go down when one is destroyed.
    std::map<std::string, size_t> made;
    RequestConfiguration requestConfiguration;
};

ClientState& state() {
    // Never destroyed: ad objects held in static storage elsewhere may outlive it at exit.
    static auto* s = [] {
        auto* made = new ClientState();
        // Registered along with the first use, once. The static is still being set up here, so
        // resetClient, which calls state(), must not run from within this call.
        networks::driver::registerClient(NETWORK, resetClient);
        return made;
    }();
    return *s;
}

// The state stays for late ad objects, but its thread ends with the program's statics.
struct ThreadStopper {
    ~ThreadStopper() { state().thread.stop(); }
} threadStopper;

void resetClient() {
    auto& s = state();
    // Stopped before the mutex is taken, because start-up work on that thread locks the same
    // mutex.
    s.thread.stop();
    s.driver.reset();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    s.initializing = false;
    s.pendingInit.clear();
    // The live list is left alone on purpose of its rule: those objects still exist and take
    // themselves out when destroyed.
    s.made.clear();
    s.requestConfiguration = RequestConfiguration();
}

void raise(ScreenAdEvents& events, const AdObject& sender, EventKind kind, const std::string& message) {
    const AdEventArgs none;
    switch (kind) {
    case EventKind::Loaded:
        events.OnAdLoaded.raise(sender, none);
        break;
    case EventKind::FailedToLoad:
        events.OnAdFailedToLoad.raise(sender, AdFailedToLoadEventArgs{message});
        break;
    case EventKind::Opening:
        events.OnAdOpening.raise(sender, none);
        break;
    case EventKind::Closed:
        events.OnAdClosed.raise(sender, none);
        break;
    case EventKind::LeavingApplication:
        events.OnAdLeavingApplication.raise(sender, none);
        break;
    case EventKind::FailedToShow:
    case EventKind::Reward:
        Log::warning("admob: only rewarded ads raise show failures and rewards");
        break;
    }
}

void raise(RewardedAd& ad, EventKind kind, const std::string& message, const Reward& reward) {
    const AdEventArgs none;
    switch (kind) {
    case EventKind::Loaded:
        ad.OnAdLoaded.raise(ad, none);
        break;
    case EventKind::FailedToLoad:
        ad.OnAdFailedToLoad.raise(ad, AdFailedToLoadEventArgs{message});
        break;
    case EventKind::Opening:
        ad.OnAdOpening.raise(ad, none);
        break;
    case EventKind::Closed:
        ad.OnAdClosed.raise(ad, none);
        break;
    case EventKind::FailedToShow:
        ad.OnAdFailedToShow.raise(ad, AdErrorEventArgs{message});
        break;
    case EventKind::Reward:
        ad.OnUserEarnedReward.raise(ad, reward);
        break;
    case EventKind::LeavingApplication:
        Log::warning("admob: rewarded ads raise no leaving-application event");
        break;
    }
}

/// The work that raises kind on ad once it runs on the client's thread.
std::function<void()> eventRaisingWork(std::shared_ptr<AdObject> ad, EventKind kind, std::string message,
                                       Reward reward) {
    // The work owns a share of the ad, so the object outlives the wait in the queue even if the
    // game lets go of it.
    return [ad = std::move(ad), kind, message = std::move(message), reward = std::move(reward)] {
        const bool loadOutcome = kind == EventKind::Loaded || kind == EventKind::FailedToLoad;
        // Checked when the work runs and not when it is posted, so an ad destroyed in between
        // still drops its load outcome.
        if (loadOutcome && AdObjectAccess::destroyed(*ad)) return;
        // Set before the event is raised, so a handler that asks whether the ad is loaded already
        // gets the new answer.
        if (kind == EventKind::Loaded) AdObjectAccess::loaded(*ad) = true;
        if (kind == EventKind::FailedToLoad) AdObjectAccess::loaded(*ad) = false;
        if (auto* rewarded = dynamic_cast<RewardedAd*>(ad.get()))
            raise(*rewarded, kind, message, reward);
        else if (auto* events = dynamic_cast<ScreenAdEvents*>(ad.get()))
            raise(*events, *ad, kind, message);
    };
}

std::function<void()> startUpWork(std::string statusText) {
    return [statusText = std::move(statusText)] {
        std::vector<MobileAds::InitializationCallback> callbacks;
        {
            auto& s = state();
            std::lock_guard lock(s.mutex);
            s.initialized = true;
            s.initializing = false;
            // Swapping empties the shared list, so each callback runs once. The lock ends with
            // this block, and a callback may then call back into MobileAds without blocking
            // itself.
            callbacks.swap(s.pendingInit);
        }
        const InitializationStatus status(statusText);
        for (auto& cb : callbacks)
            cb(status);
    };
}

void postToClientThreadAndWait(std::function<void()> work) {
    // A failed wait is only logged; the caller carries on as if the event had been raised.
    if (!state().thread.postAndWait(std::move(work)))
        Log::error("admob: the client's thread did not hand an event on in time");
}

} // namespace

networks::ClientThread& clientThread() {
    return state().thread;
}

std::shared_ptr<AdMobDriver> driver() {
    // The caller gets a share of its own, so the driver stays alive through a call even if a reset
    // drops it from the slot meanwhile.
    return state().driver.get();
}

void deliver(std::shared_ptr<AdObject> ad, EventKind kind, std::string message, Reward reward) {
    // A null ad is ignored, so the result of a failed weak_ptr lock can be passed straight in.
    if (!ad) return;
    state().thread.post(eventRaisingWork(std::move(ad), kind, std::move(message), std::move(reward)));
}

void deliverAndWait(std::shared_ptr<AdObject> ad, EventKind kind, std::string message, Reward reward) {
    if (!ad) return;
    postToClientThreadAndWait(eventRaisingWork(std::move(ad), kind, std::move(message), std::move(reward)));
}

// Works like the other deliveries, but without the check for a destroyed object: a paid event is
// raised even then. The value is copied into the work, so the caller's may go away.
void deliverPaid(std::shared_ptr<AdObject> ad, const networks::AdValue& value, bool wait) {
    if (!ad) return;
    auto work = [ad = std::move(ad), value] {
        const AdValueEventArgs args{value};
        if (auto* rewarded = dynamic_cast<RewardedAd*>(ad.get()))
            rewarded->OnPaidEvent.raise(*ad, args);
        else if (auto* events = dynamic_cast<ScreenAdEvents*>(ad.get()))
            events->OnPaidEvent.raise(*ad, args);
    };
    if (wait)
        postToClientThreadAndWait(std::move(work));
    else
        state().thread.post(std::move(work));
}

void completeStartUp(const std::string& statusText, bool wait) {
    if (wait)
        postToClientThreadAndWait(startUpWork(statusText));
    else
        state().thread.post(startUpWork(statusText));
}

std::shared_ptr<AdObject> owning(AdObject& ad, const char* operation) {
    // Gives null for an object on the stack, for one held by unique_ptr, and for one already being
    // destroyed.
    auto self = ad.weak_from_this().lock();
    if (!self)
        Log::error(std::string("admob: ") + operation +
                   " on an ad object that no std::shared_ptr holds; ignored");
    return self;
}

std::vector<std::shared_ptr<AdObject>> liveObjects(const std::string& unitId) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::shared_ptr<AdObject>> out;
    // Walks backwards because the list is in creation order and the newest must come first.
    for (size_t i = s.live.size(); i-- > 0;)
        if (s.live[i]->unitId() == unitId)
            if (auto held = s.live[i]->weak_from_this().lock()) out.push_back(std::move(held));
    return out;
}

size_t objectsMade(const std::string& unitId) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Looks up with find, since the index operator would add an entry for each unit asked about.
    auto it = s.made.find(unitId);
    return it == s.made.end() ? 0 : it->second;
}

} // namespace detail

using namespace detail;

AdObject::AdObject(std::string unitId) : m_unitId(std::move(unitId)) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.live.push_back(this);
    // Counts by the member, because the parameter has been moved from by now.
    ++s.made[m_unitId];
}

AdObject::~AdObject() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.live.erase(std::remove(s.live.begin(), s.live.end(), this), s.live.end());
}

// Takes three paths: when started, the callback runs at once and this call waits for it; while
// starting, the callback only joins the queue; otherwise it also sets the driver going.
void MobileAds::initialize(InitializationCallback onComplete) {
    auto& s = state();
    networks::driver::record(NETWORK, "initialize");
    std::unique_lock lock(s.mutex);
    if (s.initialized) {
        // Released before the wait, as the callback runs on another thread and may need this
        // mutex.
        lock.unlock();
        // Already started: the callback still runs, on the client's thread as ever.
        if (onComplete)
            postToClientThreadAndWait(
                [cb = std::move(onComplete)] { cb(InitializationStatus("AdMob: Ready")); });
        return;
    }
    if (onComplete) s.pendingInit.push_back(std::move(onComplete));
    // Read before the flag is set, and under the lock, so of several callers at the same time only
    // one starts the driver.
    const bool first = !s.initializing;
    s.initializing = true;
    lock.unlock();
    // Called without the lock, because the start-up work has to take it to set the flags, perhaps
    // while startUp() is still waiting for it.
    if (first) driver()->startUp();
}

bool MobileAds::isInitialized() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

void MobileAds::setRequestConfiguration(const RequestConfiguration& configuration) {
    // Any value other than True or False is recorded as "unspecified". With non-personalized ads
    // on and the child tag True, the record reads "npa=1" and "child=true".
    const char* child = "unspecified";
    if (configuration.tagForChildDirectedTreatment == TagForChildDirectedTreatment::True) child = "true";
    if (configuration.tagForChildDirectedTreatment == TagForChildDirectedTreatment::False) child = "false";
    networks::driver::record(NETWORK, "setRequestConfiguration",
                             {std::string("npa=") + (configuration.nonPersonalizedAds ? "1" : "0"),
                              std::string("child=") + child});
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.requestConfiguration = configuration;
}

RequestConfiguration MobileAds::getRequestConfiguration() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Returns a copy made under the lock, so a later change does not reach the caller; after a
    // reset it holds the defaults.
    return s.requestConfiguration;
}

} // namespace ghost::admob
