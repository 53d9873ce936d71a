#include "networks/topon/TopOnClient.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "networks/topon/ATSDK.h"
#include "networks/topon/TopOnScript.h"

namespace ghost::topon {

std::string ATCallbackInfo::toString() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : fields)
        object[key] = value;
    return object.dump();
}

namespace detail {
namespace {

const std::vector<std::pair<std::string, std::string>> LOAD_FAILURES = {
    {"4001", "No fill"}, {"2002", "Network error"}, {"2003", "Request timed out"}};

// Never destroyed: a listener may unregister from a late destructor at exit. Made on first
// use, so a call from another file's static set-up finds them.
template <class T, class... Args> T& lasting(Args&&... args) {
    static T* object = new T(std::forward<Args>(args)...);
    return *object;
}

// The thread, though, ends with the program's statics.
struct ThreadStopper {
    ~ThreadStopper() { thread().stop(); }
} threadStopper;

networks::SandboxDice& dice(ClientState& s) {
    if (!s.dice) s.dice.emplace(networks::driver::settingsFor(networks::driver::Network::TopOn));
    return *s.dice;
}

} // namespace

ClientState& state() {
    return lasting<ClientState>();
}
networks::ClientThread& thread() {
    return lasting<networks::ClientThread>("topon-client");
}
ListenerSlot<ATBannerListener>& bannerListener() {
    return lasting<ListenerSlot<ATBannerListener>>();
}
ListenerSlot<ATInterstitialListener>& interstitialListener() {
    return lasting<ListenerSlot<ATInterstitialListener>>();
}
ListenerSlot<ATRewardedVideoListener>& rewardedListener() {
    return lasting<ListenerSlot<ATRewardedVideoListener>>();
}

void notifyBanner(std::function<void(ATBannerListener&)> notice) {
    thread().post([notice = std::move(notice)] { bannerListener().deliver(notice); });
}
void notifyInterstitial(std::function<void(ATInterstitialListener&)> notice) {
    thread().post([notice = std::move(notice)] { interstitialListener().deliver(notice); });
}
void notifyRewarded(std::function<void(ATRewardedVideoListener&)> notice) {
    thread().post([notice = std::move(notice)] { rewardedListener().deliver(notice); });
}

namespace {
void handOver(std::function<void()> work) {
    if (!thread().handOver(std::move(work)))
        Log::error("topon: the client's thread did not hand a notice on in time");
}
} // namespace

void sandboxNotifyBanner(std::function<void(ATBannerListener&)> notice) {
    handOver([notice = std::move(notice)] { bannerListener().deliver(notice); });
}
void sandboxNotifyInterstitial(std::function<void(ATInterstitialListener&)> notice) {
    handOver([notice = std::move(notice)] { interstitialListener().deliver(notice); });
}
void sandboxNotifyRewarded(std::function<void(ATRewardedVideoListener&)> notice) {
    handOver([notice = std::move(notice)] { rewardedListener().deliver(notice); });
}

LoadOutcome rollLoad() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto& d = dice(s);
    LoadOutcome outcome;
    outcome.latency = d.latency();
    if (!s.initialized) {
        outcome.fills = false;
        outcome.code = "2001";
        outcome.message = "SDK not initialized";
        return outcome;
    }
    outcome.fills = d.fills();
    const auto& failure = LOAD_FAILURES[d.index(LOAD_FAILURES.size())];
    outcome.code = failure.first;
    outcome.message = failure.second;
    return outcome;
}

double showDuration() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return dice(s).settings().showDuration;
}

ATCallbackInfo sandboxInfo(const std::string& unitId) {
    return ATCallbackInfo{{{"adunit_id", unitId}, {"network_name", "sandbox"}}};
}

void resetClient() {
    thread().stop();
    bannerListener().set(nullptr);
    interstitialListener().set(nullptr);
    rewardedListener().set(nullptr);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    s.channel.clear();
    s.logDebug = false;
    s.banners.clear();
    s.interstitialsReady.clear();
    s.rewardedReady.clear();
    s.dice.reset();
}

} // namespace detail

using namespace detail;

void ATSDK::setChannel(const std::string& channel) {
    networks::driver::ensureResetHook();
    networks::driver::record(NETWORK, "setChannel", {channel});
    std::lock_guard lock(state().mutex);
    state().channel = channel;
}

void ATSDK::setLogDebug(bool enabled) {
    networks::driver::ensureResetHook();
    networks::driver::record(NETWORK, "setLogDebug", {enabled ? "true" : "false"});
    std::lock_guard lock(state().mutex);
    state().logDebug = enabled;
}

void ATSDK::initSDK(const std::string& appId, const std::string& appKey) {
    networks::driver::ensureResetHook();
    // The key stays in memory: it is a secret of the publisher's account and never logged.
    networks::driver::record(NETWORK, "initSDK", {appId, appKey});
    bool debug;
    {
        std::lock_guard lock(state().mutex);
        state().initialized = true;
        debug = state().logDebug;
    }
    if (debug) Log::message("topon: started with app id " + appId);
}

bool ATSDK::isInitialized() {
    std::lock_guard lock(state().mutex);
    return state().initialized;
}

namespace script {

void raiseBanner(std::function<void(ATBannerListener&)> notice) {
    notifyBanner(std::move(notice));
}
void raiseInterstitial(std::function<void(ATInterstitialListener&)> notice) {
    notifyInterstitial(std::move(notice));
}
void raiseRewardedVideo(std::function<void(ATRewardedVideoListener&)> notice) {
    notifyRewarded(std::move(notice));
}

void setAdReady(const std::string& unitId, bool ready) {
    std::lock_guard lock(state().mutex);
    for (auto* set : {&state().interstitialsReady, &state().rewardedReady}) {
        if (ready)
            set->insert(unitId);
        else
            set->erase(unitId);
    }
}

bool waitForDelivery(std::chrono::milliseconds timeout) {
    return thread().waitIdle(timeout);
}

size_t pendingEvents() {
    return thread().pending();
}

} // namespace script

} // namespace ghost::topon
