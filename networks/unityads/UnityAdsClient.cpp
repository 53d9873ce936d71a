/*
 * Carries out the Unity Ads API on top of one shared state and a replaceable driver. A call such
 * as show records itself, updates the state under its mutex and then passes to the driver in
 * force. Notices travel the other way: queueNotice posts to the engine's frame loop, where
 * notifyListeners hands them to the registered listeners. The mutex is not recursive, so it is
 * released before a driver or a listener is called, as either may come back into the client.
 */
#include "networks/unityads/UnityAdsClient.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "networks/common/DriverState.h"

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

namespace calls = networks::driver;

// Declared ahead because client() registers it, while its own body calls client().
void resetClient();

struct Client {
    ClientState state;
    networks::DriverSlot<UnityAdsDriver> driver{NETWORK, makeSandbox, makeScript};
};

Client& client() {
    // Never destroyed: a listener may unregister from a late destructor at exit.
    static auto* c = [] {
        auto* made = new Client();
        // Registered once, with the first use of the client. The reset must not run before this
        // initialiser has returned, because it enters client() again.
        calls::registerClient(NETWORK, resetClient);
        return made;
    }();
    return *c;
}

void resetClient() {
    client().driver.reset();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Cleared field by field, since a struct that holds a mutex cannot be assigned. The values
    // repeat the defaults in ClientState; a field added there needs a line here too, or its value
    // carries over into the next run.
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
    s.metaData.clear();
    s.loadOptions = {};
    s.showOptions = {};
}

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
    // Reached only by a value outside the enum; the name matches the default position.
    return "BottomCenter";
}

} // namespace

ClientState& state() {
    return client().state;
}

// The caller shares ownership, so the driver it got stays alive through its call even if a reset
// replaces it meanwhile.
std::shared_ptr<UnityAdsDriver> driver() {
    return client().driver.get();
}

void toFrameLoop(std::function<void()> work) {
    if (Engine* engine = Engine::currentOrNull()) {
        engine->post(std::move(work));
        return;
    }
    Log::error("unityads: no engine is running; a notice is dropped");
}

// Works on a copy of the list, so a listener may add or remove listeners, itself included, during
// its notice. Each one is looked up again just before its turn: with A and B registered, if A's
// notice removes B, B is skipped and its pointer is not touched. A listener added during the round
// waits for the next notice.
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
        // Called without the lock, because the listener may call isReady or show, which take it.
        if (registered) notice(*listener);
    }
}

// Ads are personalised unless one of two exact texts says otherwise. Category "gdpr" with
// "consent" set to "false" is stored as "gdpr.consent" and gives false here; with neither key set
// the result is true.
bool personalisedAds() {
    std::lock_guard lock(state().mutex);
    const auto& meta = state().metaData;
    const auto consent = meta.find("gdpr.consent");
    const auto nonBehavioral = meta.find("user.nonbehavioral");
    return !(consent != meta.end() && consent->second == "false") &&
           !(nonBehavioral != meta.end() && nonBehavioral->second == "true");
}

void queueNotice(std::function<void(IUnityAdsListener&)> notice) {
    toFrameLoop([notice = std::move(notice)] { notifyListeners(notice); });
}

} // namespace detail

using namespace detail;
namespace calls = networks::driver;

void Advertisement::initialize(const std::string& gameId, bool testMode) {
    calls::record(NETWORK, "initialize", {gameId, testMode ? "true" : "false"});
    bool again;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // Read and set under one lock, so of two simultaneous calls only one sees false and starts
        // the driver. A later call still replaces the game id and the test mode.
        again = s.initialized;
        s.initialized = true;
        s.gameId = gameId;
        s.testMode = testMode;
    }
    if (!again) driver()->startUp();
}

bool Advertisement::isInitialized() {
    std::lock_guard lock(state().mutex);
    return state().initialized;
}

void Advertisement::addListener(IUnityAdsListener* listener) {
    calls::record(NETWORK, "addListener");
    if (!listener) return;
    std::lock_guard lock(state().mutex);
    auto& listeners = state().listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void Advertisement::removeListener(IUnityAdsListener* listener) {
    calls::record(NETWORK, "removeListener");
    std::lock_guard lock(state().mutex);
    auto& listeners = state().listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

bool Advertisement::isReady(const std::string& unitId) {
    calls::record(NETWORK, "isReady", {unitId});
    bool ready;
    {
        std::lock_guard lock(state().mutex);
        ready = state().ready.count(unitId) > 0;
    }
    // Asked after the answer is taken, so this call reports the state from before. In the sandbox
    // the question itself can start the unit on its way to ready.
    driver()->askedAbout(unitId);
    return ready;
}

void Advertisement::show(const std::string& unitId) {
    calls::record(NETWORK, "show", {unitId});
    bool ready;
    {
        std::lock_guard lock(state().mutex);
        // Tests and uses up the readiness in one step: of two shows in a row, the second gets
        // ready as false unless the unit became ready again in between.
        ready = state().ready.erase(unitId) > 0;
        state().known.insert(unitId);
    }
    driver()->show(unitId, ready);
}

void Advertisement::setMetaData(const MetaData& metaData) {
    // Recorded as the category followed by "key=value" texts, for example "gdpr", "consent=false".
    std::vector<std::string> args{metaData.category()};
    for (const auto& [key, value] : metaData.values()) {
        std::string arg = key;
        arg += "=";
        arg += value;
        args.push_back(std::move(arg));
    }
    calls::record(NETWORK, "setMetaData", std::move(args));
    std::lock_guard lock(state().mutex);
    for (const auto& [key, value] : metaData.values())
        state().metaData[metaData.category() + "." + key] = value;
}

void Advertisement::Banner::setPosition(BannerPosition position) {
    calls::record(NETWORK, "bannerSetPosition", {positionName(position)});
    std::lock_guard lock(state().mutex);
    state().bannerPosition = position;
}

void Advertisement::Banner::load(const std::string& unitId, BannerLoadOptions options) {
    calls::record(NETWORK, "bannerLoad", {unitId});
    {
        std::lock_guard lock(state().mutex);
        // The state keeps a copy for the script, which calls these callbacks later; the driver
        // receives its own. Both are set before the driver runs, since the sandbox compares
        // bannerUnit with the unit it loaded.
        state().loadOptions = options;
        state().bannerUnit = unitId;
        state().bannerLoaded = false;
    }
    driver()->loadBanner(unitId, std::move(options));
}

void Advertisement::Banner::show(const std::string& unitId, BannerOptions options) {
    calls::record(NETWORK, "bannerShow", {unitId});
    {
        std::lock_guard lock(state().mutex);
        state().showOptions = options;
    }
    driver()->showBanner(unitId, std::move(options));
}

void Advertisement::Banner::hide(bool destroy) {
    calls::record(NETWORK, "bannerHide", {destroy ? "destroy" : "keep"});
    driver()->hideBanner(destroy);
}

bool Advertisement::Banner::isLoaded() {
    std::lock_guard lock(state().mutex);
    return state().bannerLoaded;
}

} // namespace ghost::unityads
