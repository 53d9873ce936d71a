/*
 * Runs one advertising position: it turns configuration entries into network controllers, gates
 * the game's load and show requests, and passes controller events back to the game. A request goes
 * through the on/off switch, the launch count and the show caps before it reaches the controllers.
 * Their events return through the onAd callbacks, which update retry state, cap counts or the
 * reward mark and then notify the stored listener, except for errors. Controllers have to be added
 * before loading or showing can succeed. Rotation and retries refer to a controller by its index
 * in the list, so the order of that list matters.
 */
#include "sdk/advertisement/AdvertPlacement.h"

#include <cstdio>
#include <utility>

#include "engine/Engine.h"
#include "engine/Task.h"
#include "sdk/MainThreadCheck.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/Admob/AdvertAdmobBannerController.h"
#include "sdk/advertisement/Admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/Admob/AdvertAdmobRewardedVideoController.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/TopOn/AdvertTopOnBannerController.h"
#include "sdk/advertisement/TopOn/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/TopOn/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/Unity/AdvertUnityBannerController.h"
#include "sdk/advertisement/Unity/AdvertUnityInterstitialController.h"
#include "sdk/advertisement/Unity/AdvertUnityRewardedVideoController.h"

namespace Tarn::advertisement {

namespace {

/// The controller classes of one network, by the placement's ad type.
template <class Banner, class Interstitial, class Rewarded>
std::unique_ptr<AdvertBaseController> buildFor(int32_t type, const Json& cfgObj, const AdvertManager& manager,
                                               bool ifDebug) {
    // Full-screen video shares the interstitial class. An unlisted type gives null, which
    // addAdvertController must rule out before it uses the result.
    switch (type) {
    case AdvertManager::ADTYPE_BANNER:
        return std::make_unique<Banner>(cfgObj, manager.AppName(), manager.AppDesc(), ifDebug);
    case AdvertManager::ADTYPE_INTERSTITIAL:
    case AdvertManager::ADTYPE_FULLVIDEO:
        return std::make_unique<Interstitial>(cfgObj, manager.AppName(), manager.AppDesc(), ifDebug);
    case AdvertManager::ADTYPE_REWARDVIDEO:
        return std::make_unique<Rewarded>(cfgObj, manager.AppName(), manager.AppDesc(), ifDebug);
    default:
        return nullptr;
    }
}

// One decimal is enough for the log: 3.6 gives "3.6" and 64 gives "64.0".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

AdvertPlacement::AdvertPlacement(int32_t type, std::string position, int32_t showType,
                                 int32_t validLaunchTimes, bool ifShow, bool ifDebug)
    : m_type(type), m_position(std::move(position)), m_showType(showType),
      m_validLaunchTimes(validLaunchTimes), m_ifShow(ifShow), m_ifDebug(ifDebug) {}

AdvertPlacement::~AdvertPlacement() = default;

void AdvertPlacement::log(int type, const std::string& message) const {
    TARNUtil::TARNLog(type, TAG, message);
}

// The raw pointer is handed out only while the listener's lifetime token is alive. A weak pointer
// that was never set also counts as expired, so a placement without a listener returns null by the
// same test.
AdvertListener* AdvertPlacement::listener() const {
    return m_listenerLifetime.expired() ? nullptr : m_listener;
}

void AdvertPlacement::setListener(AdvertListener* listener) {
    // Null means "keep the current one": a load with a listener followed by a show without one
    // still reports to the first.
    if (listener == nullptr) return;
    m_listener = listener;
    m_listenerLifetime = listener->lifetime();
}

void AdvertPlacement::addAdvertController(const Json& cfgObj, const OptString& source) {
    AdvertManager* manager = AdvertManager::Instance();
    if (manager == nullptr) return;
    if (TARNUtil::isNullorEmptyString(source)) {
        log(TARNUtil::LOG_TYPE_ERROR, "addAdvertController param invalid");
        return;
    }
    // The network needs an application id in the manager before its entries are added; otherwise
    // they are refused here.
    if (!manager->getAppId(source)) {
        log(TARNUtil::LOG_TYPE_ERROR, "addAdvertController not init");
        return;
    }

    std::unique_ptr<AdvertBaseController> controller;
    const char* network = nullptr;
    std::string problem;
    // Validity is worked out first but reported last, so an unknown source or ad type is named in
    // the log ahead of a bad entry. The network name is set even for an invalid entry because the
    // later messages use it.
    const bool valid = AdvertBaseController::isValidConfig(cfgObj, problem);
    if (*source == AdvertManager::ADSOURCE_TOPON) {
        network = "TopOn";
        if (valid)
            controller =
                buildFor<TopOn::AdvertTopOnBannerController, TopOn::AdvertTopOnInterstitialController,
                         TopOn::AdvertTopOnRewardedVideoController>(m_type, cfgObj, *manager, m_ifDebug);
    } else if (*source == AdvertManager::ADSOURCE_ADMOB) {
        network = "Admob";
        if (valid)
            controller =
                buildFor<Admob::AdvertAdmobBannerController, Admob::AdvertAdmobInterstitialController,
                         Admob::AdvertAdmobRewardedVideoController>(m_type, cfgObj, *manager, m_ifDebug);
    } else if (*source == AdvertManager::ADSOURCE_UNITY) {
        network = "Unity";
        if (valid)
            controller =
                buildFor<Unity::AdvertUnityBannerController, Unity::AdvertUnityInterstitialController,
                         Unity::AdvertUnityRewardedVideoController>(m_type, cfgObj, *manager, m_ifDebug);
    } else {
        log(TARNUtil::LOG_TYPE_ERROR, "addAdvertController unknow source " + *source);
        return;
    }

    // This list must match the cases of buildFor. A type accepted here but not built there would
    // leave controller null at the calls below.
    const bool knownType =
        m_type == AdvertManager::ADTYPE_BANNER || m_type == AdvertManager::ADTYPE_INTERSTITIAL ||
        m_type == AdvertManager::ADTYPE_FULLVIDEO || m_type == AdvertManager::ADTYPE_REWARDVIDEO;
    if (!knownType) {
        log(TARNUtil::LOG_TYPE_ERROR,
            std::string("addAdvertController ") + network + " unknow type " + std::to_string(m_type));
        return;
    }
    if (!valid) {
        // An entry the controller cannot be built from is dropped alone; the rest still apply.
        log(TARNUtil::LOG_TYPE_ERROR,
            "addAdvertController placement " + m_position + " " + network + " entry skipped: " + problem);
        return;
    }
    // Both checks have passed, so controller is set. Appending fixes its index for good, since
    // entries are not removed or reordered here.
    controller->setPlacementName(m_position);
    m_controllerList.push_back(std::move(controller));
}

// Steps forward and wraps at the end: with three controllers 0 gives 1, 1 gives 2 and 2 gives 0.
// An empty list also gives 0, which is then no valid index, so callers check for controllers
// first.
int32_t AdvertPlacement::getNextControllerIndex(int32_t currentIndex) const {
    return currentIndex + 1 < static_cast<int32_t>(m_controllerList.size()) ? currentIndex + 1 : 0;
}

// Gives the index where show starts looking, not necessarily the controller that is shown. Show
// calls it after isLoaded has refused an empty list.
int32_t AdvertPlacement::CurrentShowIndexByShowType() {
    const auto count = static_cast<int32_t>(m_controllerList.size());
    if (m_showType == SHOWTYPE_RANDOM) return ghost::Engine::current().random().range(0, count);
    // Any value other than random or rotate is treated as priority and starts at the first
    // controller.
    if (m_showType != SHOWTYPE_ROTATE) return 0;

    // The pick of a show is stored only when the next rotating show starts, so the stored
    // index trails the picks by one.
    const std::string key = TARNUtil::PREFERENCE_TAG_LASTSHOWINDEX + m_position;
    int32_t stored = TARNUtil::getPreferenceInt(key);
    // With three controllers, a stored 0 and a last shown index of 1, the preference becomes 1 and
    // the result is 2. In a new run m_lastIndex is still -1, so the stored value alone decides.
    if (m_lastIndex >= 0 && m_lastIndex != stored) {
        TARNUtil::setPreferenceInt(key, m_lastIndex);
        stored = m_lastIndex;
    }
    // A stored index can lie outside the list, for example after a configuration with fewer
    // controllers; rotation then starts again at 0.
    return stored >= 0 && stored < count ? getNextControllerIndex(stored) : 0;
}

std::string AdvertPlacement::launchText(const char* what) const {
    return std::string("AdvertPlacement ") + what + " with invalid launch time, validtime " +
           std::to_string(m_validLaunchTimes) + " launchtimes " + std::to_string(TARNUtil::AppRunCount());
}

// Common path of load and loadAndShow. Each refusal returns before setListener, so a refused
// request leaves the earlier listener in place.
bool AdvertPlacement::internalLoad(const ghost::ObjectRef& gameObject, AdvertListener* listener,
                                   bool ifLoadAndShow) {
    if (!m_ifShow) {
        log(TARNUtil::LOG_TYPE_ERROR, "AdvertPlacement loadAndShow with ifShow false");
        return false;
    }
    // With a valid launch count of 3, run counts 1 and 2 are refused and 3 passes. Zero or a
    // negative value skips the check.
    if (m_validLaunchTimes >= 1 && TARNUtil::AppRunCount() < m_validLaunchTimes) {
        log(TARNUtil::LOG_TYPE_INFO, launchText("loadAndShow"));
        return false;
    }
    if (m_controllerList.empty()) {
        log(TARNUtil::LOG_TYPE_ERROR, "load no controller ");
        return false;
    }
    // A plain load puts nothing on screen, so only the variant that shows is held back by a cap.
    if (ifLoadAndShow) {
        if (const auto held = capHeld()) {
            log(TARNUtil::LOG_TYPE_INFO, "AdvertPlacement loadAndShow " + m_position + " refused: " + *held);
            return false;
        }
    }
    // Stored before the controllers are asked, so an event raised during their load already
    // reaches the new listener.
    setListener(listener);
    for (const auto& controller : m_controllerList) {
        if (ifLoadAndShow)
            controller->loadAndShow(gameObject, this);
        else
            controller->load(gameObject, this);
    }
    return true;
}

bool AdvertPlacement::load(const ghost::ObjectRef& gameObject, AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.load");
    return internalLoad(gameObject, listener, false);
}

bool AdvertPlacement::loadAndShow(const ghost::ObjectRef& gameObject, AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.loadAndShow");
    return internalLoad(gameObject, listener, true);
}

bool AdvertPlacement::isLoaded() {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.isLoaded");
    if (m_controllerList.empty()) {
        log(TARNUtil::LOG_TYPE_ERROR, "isLoaded no controller ");
        return false;
    }
    bool any = false;
    for (const auto& controller : m_controllerList)
        any = controller->Loaded() || any; // every controller is asked: each may start its reload
    return any;
}

bool AdvertPlacement::show(const ghost::ObjectRef& gameObject, AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.show");
    if (!m_ifShow) {
        log(TARNUtil::LOG_TYPE_ERROR, "AdvertPlacement show with ifShow false");
        return false;
    }
    if (m_validLaunchTimes >= 1 && TARNUtil::AppRunCount() < m_validLaunchTimes) {
        log(TARNUtil::LOG_TYPE_INFO, launchText("show"));
        return false;
    }
    // Checked ahead of isLoaded because that call may start reloads, which a capped placement has
    // no use for.
    if (const auto held = capHeld()) {
        log(TARNUtil::LOG_TYPE_INFO, "AdvertPlacement show " + m_position + " refused: " + *held);
        return false;
    }
    if (!isLoaded()) {
        log(TARNUtil::LOG_TYPE_ERROR, "AdvertPlacement show isLoaded false");
        return false;
    }
    setListener(listener);
    int32_t index = CurrentShowIndexByShowType();
    log(TARNUtil::LOG_TYPE_DEBUG, "AdvertPlacement show get show index " + std::to_string(index));
    // Visits each controller at most once from the start index: starting at 2 of three, the order
    // is 2, 0, 1. Readiness is asked again because isLoaded only said that some controller was
    // ready, not which one.
    for (size_t tries = 0; tries < m_controllerList.size(); ++tries) {
        AdvertBaseController& controller = *m_controllerList[static_cast<size_t>(index)];
        if (controller.Loaded()) {
            // Records the controller actually chosen, which may differ from the start index, so
            // rotation continues after it. It is set before the call, and the result of show ends
            // the search either way.
            m_lastIndex = index;
            return controller.show(gameObject, this);
        }
        log(TARNUtil::LOG_TYPE_DEBUG,
            "AdvertPlacement show index " + std::to_string(index) + " Loaded false");
        // Passing over a controller also asks it to load, so it may be ready for a later show.
        controller.load(gameObject, this);
        index = getNextControllerIndex(index);
    }
    log(TARNUtil::LOG_TYPE_ERROR,
        "AdvertPlacement show isLoaded true but nothing isloaded, maybe some cache timeout");
    return false;
}

bool AdvertPlacement::close() {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.close");
    for (const auto& controller : m_controllerList)
        controller->close();
    return true;
}

bool AdvertPlacement::hide() {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.hide");
    for (const auto& controller : m_controllerList)
        controller->hide();
    return true;
}

void AdvertPlacement::retire() {
    // Set before the controllers are told, so an error they raise while retiring schedules no
    // retry. A retry already waiting sees the flag in retryNow.
    m_retired = true;
    for (auto& controller : m_controllerList)
        controller->retire();
}

int32_t AdvertPlacement::getControllerIndex(const AdvertBaseController& controller) const {
    for (size_t i = 0; i < m_controllerList.size(); ++i)
        if (m_controllerList[i]->Equals(controller)) return static_cast<int32_t>(i);
    return -1;
}

// Compares the counts kept by MediationOptions with the caps and changes nothing. The session cap
// is tested first, so it gives the reason when both are reached. A cap of 0 refuses every show,
// since 0 >= 0.
std::optional<std::string> AdvertPlacement::capHeld() const {
    if (m_options.capSession) {
        const int32_t shows = MediationOptions::sessionShows(m_position);
        if (shows >= *m_options.capSession)
            return "session cap " + std::to_string(shows) + " of " + std::to_string(*m_options.capSession);
    }
    if (m_options.capDay) {
        const int32_t shows = MediationOptions::dayShows(m_position);
        if (shows >= *m_options.capDay)
            return "day cap " + std::to_string(shows) + " of " + std::to_string(*m_options.capDay);
    }
    return std::nullopt;
}

AdvertPlacement::RetryState AdvertPlacement::retryState(size_t index) const {
    // The retry list stays empty until retrySlot first sizes it, so a valid controller index can
    // still lie past its end.
    return index < m_retries.size() ? m_retries[index] : RetryState{};
}

// Finds the controller by address and returns its state, or null for one not in this list. Growing
// the vector keeps existing states but can move them, so the returned pointer is for immediate use
// and must not be kept.
AdvertPlacement::RetryState* AdvertPlacement::retrySlot(const AdvertBaseController* controller) {
    for (size_t i = 0; i < m_controllerList.size(); ++i) {
        if (m_controllerList[i].get() != controller) continue;
        if (m_retries.size() < m_controllerList.size()) m_retries.resize(m_controllerList.size());
        return &m_retries[i];
    }
    return nullptr;
}

namespace {

/// Waits out a retry delay on the engine's frames, then asks the placement to try again,
/// unless the placement is gone by then. Never runs inside the failure callback.
ghost::Task retryAfter(std::weak_ptr<const void> alive, double seconds, std::function<void()> again) {
    co_await ghost::WaitSeconds{seconds};
    // The callback holds a plain pointer to the placement, so the lifetime test has to come first.
    // The weak token does not keep the placement alive during the wait.
    if (!alive.expired()) again();
}

} // namespace

void AdvertPlacement::scheduleRetry(AdvertBaseController* controller) {
    RetryState* slot = retrySlot(controller);
    if (slot == nullptr) return;
    auto& engine = ghost::Engine::current();
    ++slot->failures;
    // Invalidates a try that is still waiting, so just the newest one can load.
    ++slot->generation;
    const double delay = MediationOptions::retryDelay(slot->failures, engine.random().value());
    slot->nextTryAt = engine.time().time + delay;
    // The task carries the index and a copy of the generation rather than the slot pointer, which
    // would dangle if the vector grew during the wait.
    const size_t index = static_cast<size_t>(slot - m_retries.data());
    const uint64_t generation = slot->generation;
    log(TARNUtil::LOG_TYPE_INFO, "AdvertPlacement retry " + m_position + " #" + std::to_string(index) + " " +
                                     controller->source() + " in " + secondsText(delay) + " s (failure " +
                                     std::to_string(slot->failures) + ")");
    engine.startTask(retryAfter(m_alive, delay, [this, index, generation] { retryNow(index, generation); }));
}

void AdvertPlacement::retryNow(size_t index, uint64_t generation) {
    if (index >= m_retries.size() || index >= m_controllerList.size()) return;
    RetryState& slot = m_retries[index];
    // A failure that set generation 1 starts a try carrying 1; a later fill raises the slot to 2,
    // and the try ends here.
    if (slot.generation != generation || slot.nextTryAt < 0.0) return; // a fill came first
    // Cleared before the load, because a load that fails at once schedules a new try whose time
    // must not be overwritten. The failure count stays, so a further failure waits longer.
    slot.nextTryAt = -1.0;
    if (m_retired) return;
    AdvertBaseController& controller = *m_controllerList[index];
    log(TARNUtil::LOG_TYPE_INFO, "AdvertPlacement retry " + m_position + " #" + std::to_string(index) + " " +
                                     controller.source() + " loads again");
    // The retry asks for a load without showing, whichever request failed, and passes an empty
    // object reference.
    controller.load(ghost::ObjectRef{}, this);
}

void AdvertPlacement::onAdLoaded(AdvertBaseController* controller) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdLoaded");
    // A fill ends the run of failures and makes a waiting try stale. This happens before the
    // listener is told, so a listener that reads retryState sees the cleared state.
    if (m_options.retry) {
        if (RetryState* slot = retrySlot(controller)) {
            slot->failures = 0;
            slot->nextTryAt = -1.0;
            ++slot->generation;
        }
    }
    if (auto* l = listener()) l->onAdLoaded(m_type, m_position);
}

void AdvertPlacement::onAdShowed(AdvertBaseController* /*controller*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdShowed");
    // Shows are counted when a controller reports them, not when they are requested, and only if a
    // cap is set. Counting comes before the listener call, so capHeld already includes this show
    // there.
    if (m_options.capSession || m_options.capDay) MediationOptions::countShow(m_position);
    if (auto* l = listener()) l->onAdShowed(m_type, m_position);
}

void AdvertPlacement::onAdClicked(AdvertBaseController* /*controller*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdClicked");
    if (auto* l = listener()) l->onAdClicked(m_type, m_position);
}

void AdvertPlacement::onAdRewarded(AdvertBaseController* /*controller*/, const OptString& /*message*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdRewarded");
    // Stays true once set; nothing in this class clears it. The controller's message is not passed
    // on to the listener.
    m_ifRewarded = true;
    if (auto* l = listener()) l->onAdRewarded(m_type, m_position);
}

void AdvertPlacement::onAdError(AdvertBaseController* controller, const OptString& error) {
    log(TARNUtil::LOG_TYPE_ERROR, " placement " + m_position + " onAdError " + error.value_or(std::string()));
    m_error = error;
    // Only failed loads are retried; a failed show just leaves its error in m_error. A retired
    // placement schedules nothing, as its replacement does the loading.
    if (m_options.retry && !m_retired && controller != nullptr && controller->lastErrorWasLoad())
        scheduleRetry(controller);
}

// Forwards the end of the ad and starts no load itself.
void AdvertPlacement::onAdFinish(AdvertBaseController* /*controller*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdFinish");
    if (auto* l = listener()) l->onAdFinished(m_type, m_position);
}

} // namespace Tarn::advertisement
