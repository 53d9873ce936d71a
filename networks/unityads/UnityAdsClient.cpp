#include "networks/unityads/UnityAdsClient.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ads/AdSurface.h"
#include "networks/common/DriverState.h"
#include "networks/common/SandboxScheduler.h"
#include "networks/unityads/Advertisement.h"
#include "networks/unityads/UnityAdsScript.h"

namespace ghost::unityads {

const char* toString(ShowResult result) {
    switch (result) {
    case ShowResult::Failed:
        return "Failed";
    case ShowResult::Skipped:
        return "Skipped";
    case ShowResult::Finished:
        return "Finished";
    }
    return "Failed";
}

namespace detail {
namespace {

namespace driver = networks::driver;

const std::vector<std::string> LOAD_FAILURES = {"No fill", "Network error", "Request timed out"};

const char* positionName(BannerPosition position) {
    switch (position) {
    case BannerPosition::TopLeft:
        return "TopLeft";
    case BannerPosition::TopCenter:
        return "TopCenter";
    case BannerPosition::TopRight:
        return "TopRight";
    case BannerPosition::BottomLeft:
        return "BottomLeft";
    case BannerPosition::BottomCenter:
        return "BottomCenter";
    case BannerPosition::BottomRight:
        return "BottomRight";
    case BannerPosition::Center:
        return "Center";
    }
    return "BottomCenter";
}

ads::BannerEdge edgeOf(BannerPosition position) {
    switch (position) {
    case BannerPosition::TopLeft:
    case BannerPosition::TopCenter:
    case BannerPosition::TopRight:
        return ads::BannerEdge::Top;
    default:
        return ads::BannerEdge::Bottom;
    }
}

// The network does not say which units are rewarded; their names do by convention.
bool looksRewarded(const std::string& unitId) {
    std::string lower = unitId;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("reward") != std::string::npos;
}

struct ClientState {
    std::mutex mutex;
    bool initialized = false;
    std::string gameId;
    bool testMode = false;
    std::vector<IUnityAdsListener*> listeners;
    std::set<std::string> ready;
    std::set<std::string> known;
    std::set<std::string> becomingReady;
    BannerPosition bannerPosition = BannerPosition::BottomCenter;
    std::string bannerUnit;
    bool bannerLoaded = false;
    bool bannerVisible = false;
    BannerLoadOptions loadOptions;
    BannerOptions showOptions;
    std::optional<networks::SandboxDice> dice;
};

ClientState& state() {
    static auto* s = new ClientState();
    return *s;
}

networks::SandboxDice& dice(ClientState& s) {
    if (!s.dice) {
        s.dice.emplace(driver::settingsFor(driver::Network::UnityAds));
        for (const auto& unit : s.dice->settings().units)
            s.known.insert(unit);
    }
    return *s.dice;
}

/// Queues work for the next frame of the current engine.
void toFrameLoop(std::function<void()> work) {
    if (Engine* engine = Engine::currentOrNull()) {
        engine->post(std::move(work));
        return;
    }
    Log::error("unityads: no engine is running; a notice is dropped");
}

/// Main thread: gives a notice to every listener still registered when its turn comes.
void notifyListeners(const std::function<void(IUnityAdsListener&)>& notice) {
    std::vector<IUnityAdsListener*> listeners;
    {
        std::lock_guard lock(state().mutex);
        listeners = state().listeners;
    }
    for (auto* listener : listeners) {
        bool registered;
        {
            std::lock_guard lock(state().mutex);
            auto& now = state().listeners;
            registered = std::find(now.begin(), now.end(), listener) != now.end();
        }
        if (registered) notice(*listener);
    }
}

void queueNotice(std::function<void(IUnityAdsListener&)> notice) {
    toFrameLoop([notice = std::move(notice)] { notifyListeners(notice); });
}

/// Sandbox: the unit becomes ready a latency from now, or reports no fill and tries again.
void makeReady(const std::string& unitId) {
    double latency;
    bool fills;
    std::string failure;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.becomingReady.insert(unitId).second) return;
        auto& d = dice(s);
        latency = d.latency();
        fills = d.fills();
        failure = d.pick(LOAD_FAILURES);
    }
    networks::SandboxScheduler::instance().schedule(latency, [unitId, fills, failure] {
        {
            std::lock_guard lock(state().mutex);
            state().becomingReady.erase(unitId);
            if (fills) state().ready.insert(unitId);
        }
        if (fills) {
            notifyListeners([unitId](IUnityAdsListener& l) { l.onUnityAdsReady(unitId); });
        } else {
            notifyListeners([unitId, failure](IUnityAdsListener& l) {
                l.onUnityAdsDidError(failure + " for placement " + unitId);
            });
            makeReady(unitId);
        }
    });
}

void sandboxShow(const std::string& unitId) {
    double duration;
    {
        std::lock_guard lock(state().mutex);
        duration = dice(state()).settings().showDuration;
    }
    networks::SandboxScheduler::instance().schedule(0.0, [unitId, duration] {
        const bool rewarded = looksRewarded(unitId);
        auto granted = std::make_shared<bool>(false);
        ads::FullScreenAd ad;
        ad.network = DISPLAY_NAME;
        ad.unitId = unitId;
        ad.kind = rewarded ? ads::FullScreenKind::Rewarded : ads::FullScreenKind::Interstitial;
        ad.durationSeconds = duration;
        ad.onOpened = [unitId] {
            queueNotice([unitId](IUnityAdsListener& l) { l.onUnityAdsDidStart(unitId); });
        };
        if (rewarded) ad.onRewardGranted = [granted] { *granted = true; };
        ad.onClosed = [unitId, rewarded, granted] {
            const ShowResult result = !rewarded || *granted ? ShowResult::Finished : ShowResult::Skipped;
            queueNotice([unitId, result](IUnityAdsListener& l) { l.onUnityAdsDidFinish(unitId, result); });
            makeReady(unitId);
        };
        ads::currentSurface().showFullScreen(std::move(ad));
    });
}

} // namespace

void resetClient() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    s.gameId.clear();
    s.testMode = false;
    s.listeners.clear();
    s.ready.clear();
    s.known.clear();
    s.becomingReady.clear();
    s.bannerPosition = BannerPosition::BottomCenter;
    s.bannerUnit.clear();
    s.bannerLoaded = false;
    s.bannerVisible = false;
    s.loadOptions = {};
    s.showOptions = {};
    s.dice.reset();
}

} // namespace detail

using namespace detail;
namespace driver = networks::driver;

void Advertisement::initialize(const std::string& gameId, bool testMode) {
    driver::ensureResetHook();
    driver::record(NETWORK, "initialize", {gameId, testMode ? "true" : "false"});
    std::vector<std::string> units;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        const bool again = s.initialized;
        s.initialized = true;
        s.gameId = gameId;
        s.testMode = testMode;
        if (again || driver::scripted()) return;
        dice(s);
        units.assign(s.known.begin(), s.known.end());
    }
    for (const auto& unit : units)
        makeReady(unit);
}

bool Advertisement::isInitialized() {
    std::lock_guard lock(state().mutex);
    return state().initialized;
}

void Advertisement::addListener(IUnityAdsListener* listener) {
    driver::ensureResetHook();
    driver::record(NETWORK, "addListener");
    if (!listener) return;
    std::lock_guard lock(state().mutex);
    auto& listeners = state().listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void Advertisement::removeListener(IUnityAdsListener* listener) {
    driver::record(NETWORK, "removeListener");
    std::lock_guard lock(state().mutex);
    auto& listeners = state().listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

bool Advertisement::isReady(const std::string& unitId) {
    driver::record(NETWORK, "isReady", {unitId});
    bool ready;
    bool startReadiness = false;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        ready = s.ready.count(unitId) > 0;
        if (!driver::scripted() && s.known.insert(unitId).second && s.initialized) startReadiness = true;
    }
    if (startReadiness) makeReady(unitId);
    return ready;
}

void Advertisement::show(const std::string& unitId) {
    driver::record(NETWORK, "show", {unitId});
    bool ready;
    {
        std::lock_guard lock(state().mutex);
        ready = state().ready.erase(unitId) > 0;
        state().known.insert(unitId);
    }
    if (driver::scripted()) return;
    if (!ready) {
        Log::warning("unityads: placement " + unitId + " is not ready; show fails");
        queueNotice([unitId](IUnityAdsListener& l) { l.onUnityAdsDidFinish(unitId, ShowResult::Failed); });
        return;
    }
    sandboxShow(unitId);
}

void Advertisement::Banner::setPosition(BannerPosition position) {
    driver::ensureResetHook();
    driver::record(NETWORK, "bannerSetPosition", {positionName(position)});
    std::lock_guard lock(state().mutex);
    state().bannerPosition = position;
}

void Advertisement::Banner::load(const std::string& unitId, BannerLoadOptions options) {
    driver::ensureResetHook();
    driver::record(NETWORK, "bannerLoad", {unitId});
    double latency = 0.0;
    bool fills = true;
    std::string failure;
    bool initialized;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.loadOptions = options;
        s.bannerUnit = unitId;
        s.bannerLoaded = false;
        initialized = s.initialized;
        if (driver::scripted()) return;
        auto& d = dice(s);
        latency = d.latency();
        fills = d.fills();
        failure = d.pick(LOAD_FAILURES);
    }
    if (!initialized) {
        if (options.errorCallback)
            toFrameLoop([cb = options.errorCallback] { cb("Unity Ads is not initialized"); });
        return;
    }
    networks::SandboxScheduler::instance().schedule(latency,
                                                    [unitId, options = std::move(options), fills, failure] {
                                                        {
                                                            std::lock_guard lock(state().mutex);
                                                            if (state().bannerUnit != unitId)
                                                                return; // a newer load took over
                                                            state().bannerLoaded = fills;
                                                        }
                                                        if (fills) {
                                                            if (options.loadCallback) options.loadCallback();
                                                        } else if (options.errorCallback) {
                                                            options.errorCallback(failure);
                                                        }
                                                    });
}

void Advertisement::Banner::show(const std::string& unitId, BannerOptions options) {
    driver::record(NETWORK, "bannerShow", {unitId});
    BannerPosition position;
    {
        std::lock_guard lock(state().mutex);
        state().showOptions = options;
        if (driver::scripted()) return;
        if (!state().bannerLoaded || state().bannerUnit != unitId) {
            Log::warning("unityads: banner " + unitId + " is not loaded; show ignored");
            return;
        }
        state().bannerVisible = true;
        position = state().bannerPosition;
    }
    networks::SandboxScheduler::instance().schedule(0.0, [unitId, position, options = std::move(options)] {
        ads::currentSurface().showBanner(DISPLAY_NAME, unitId, edgeOf(position));
        if (options.showCallback) options.showCallback();
    });
}

void Advertisement::Banner::hide(bool destroy) {
    driver::record(NETWORK, "bannerHide", {destroy ? "destroy" : "keep"});
    std::string unit;
    bool wasVisible;
    BannerOptions options;
    {
        std::lock_guard lock(state().mutex);
        if (driver::scripted()) return;
        unit = state().bannerUnit;
        wasVisible = state().bannerVisible;
        options = state().showOptions;
        state().bannerVisible = false;
        if (destroy) {
            state().bannerLoaded = false;
            state().bannerUnit.clear();
        }
    }
    if (unit.empty()) return;
    networks::SandboxScheduler::instance().schedule(0.0, [unit, wasVisible, destroy, options] {
        if (destroy)
            ads::currentSurface().removeBanner(DISPLAY_NAME, unit);
        else
            ads::currentSurface().hideBanner(DISPLAY_NAME, unit);
        if (wasVisible && options.hideCallback) options.hideCallback();
    });
}

bool Advertisement::Banner::isLoaded() {
    std::lock_guard lock(state().mutex);
    return state().bannerLoaded;
}

namespace script {

void setReady(const std::string& unitId, bool ready) {
    std::lock_guard lock(state().mutex);
    if (ready)
        state().ready.insert(unitId);
    else
        state().ready.erase(unitId);
}

void raise(std::function<void(IUnityAdsListener&)> notice) {
    queueNotice(std::move(notice));
}

void raiseReady(const std::string& unitId) {
    toFrameLoop([unitId] {
        setReady(unitId, true);
        notifyListeners([unitId](IUnityAdsListener& l) { l.onUnityAdsReady(unitId); });
    });
}
void raiseError(const std::string& message) {
    queueNotice([message](IUnityAdsListener& l) { l.onUnityAdsDidError(message); });
}
void raiseStart(const std::string& unitId) {
    queueNotice([unitId](IUnityAdsListener& l) { l.onUnityAdsDidStart(unitId); });
}
void raiseFinish(const std::string& unitId, ShowResult result) {
    queueNotice([unitId, result](IUnityAdsListener& l) { l.onUnityAdsDidFinish(unitId, result); });
}

namespace {
BannerLoadOptions loadOptions() {
    std::lock_guard lock(state().mutex);
    return state().loadOptions;
}
BannerOptions showOptions() {
    std::lock_guard lock(state().mutex);
    return state().showOptions;
}
} // namespace

void bannerLoaded() {
    if (auto cb = loadOptions().loadCallback) toFrameLoop(cb);
}
void bannerLoadFailed(const std::string& message) {
    if (auto cb = loadOptions().errorCallback) toFrameLoop([cb, message] { cb(message); });
}
void bannerShown() {
    if (auto cb = showOptions().showCallback) toFrameLoop(cb);
}
void bannerHidden() {
    if (auto cb = showOptions().hideCallback) toFrameLoop(cb);
}
void bannerClicked() {
    if (auto cb = showOptions().clickCallback) toFrameLoop(cb);
}

} // namespace script

} // namespace ghost::unityads
