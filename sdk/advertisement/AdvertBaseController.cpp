/*
 * Tracks one ad unit through request, fill, show and end, and passes these steps to the log,
 * analytics and the listener. A vendor load goes through startLoad(), which lets out one request
 * at a time and holds it back while consent is pending; the network's answers return through the
 * baseOn... entries. m_loadDate and m_showTimes decide when a reload is due, m_ifLoadAndShow and
 * m_showOnScreen when a retired controller may stop listening. This state has no lock, so handlers
 * on other threads must come in through postToMainThread().
 */
#include "sdk/advertisement/AdvertBaseController.h"

#include <utility>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "networks/common/AdValue.h"
#include "sdk/Consent.h"
#include "sdk/TARNReport.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/ConfigValues.h"
#include "sdk/advertisement/MediationOptions.h"

namespace Tarn::advertisement {

namespace {

constexpr const char* CACHE_TIME_RELOAD = " CacheTime touch, reload";

// A controller that never loaded reads as expired, so every fresh start writes this line; the
// reload it announces is routine. The console shows it as info, the run log keeps it as written.
void treatCacheReloadAsRoutine() {
    static const bool once = (ghost::Log::addRoutineLine(CACHE_TIME_RELOAD), true);
    (void)once;
}

} // namespace

AdvertBaseController::AdvertBaseController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug)
    : m_cfgObj(std::move(cfgObj)), m_appName(std::move(appName).value_or(std::string())),
      m_appDesc(std::move(appDesc).value_or(std::string())), m_lifetime(std::make_shared<char>()) {
    // Reads m_cfgObj because cfgObj has been moved from. Without a string "adid", m_id stays
    // empty.
    if (m_cfgObj.is_object()) {
        const auto it = m_cfgObj.find(CFG_TAG_ADID);
        if (it != m_cfgObj.end() && it->is_string()) m_id = it->get<std::string>();
    }
    // An entry without them is refused before it becomes a controller (isValidConfig); 0 stays otherwise.
    readInt32(m_cfgObj, CFG_TAG_ADLOADSECOND, m_validLoadSeconds);
    readInt32(m_cfgObj, CFG_TAG_ADSHOWTIMES, m_validShowTimes);
    m_ifDebug = ifDebug;
    treatCacheReloadAsRoutine();
}

AdvertBaseController::AdvertBaseController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug,
                                           int32_t type, std::string source, std::string controllerName,
                                           OptString testid)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug) {
    m_type = type;
    m_source = std::move(source);
    m_controllerName = std::move(controllerName);
    m_testid = std::move(testid);
}

AdvertBaseController::~AdvertBaseController() = default;

bool AdvertBaseController::isValidConfig(const Json& cfgObj, std::string& problem) {
    if (!cfgObj.is_object()) {
        problem = "entry is not an object";
        return false;
    }
    for (const char* key : {CFG_TAG_ADLOADSECOND, CFG_TAG_ADSHOWTIMES}) {
        const auto it = cfgObj.find(key);
        if (it == cfgObj.end() || !isInt32(*it)) {
            problem = std::string(key) + " missing or not an integer";
            return false;
        }
    }
    const auto id = cfgObj.find(CFG_TAG_ADID);
    if (id != cfgObj.end() && !id->is_string()) {
        problem = std::string(CFG_TAG_ADID) + " not a string";
        return false;
    }
    return true;
}

void AdvertBaseController::postToMainThread(const std::weak_ptr<const void>& alive,
                                            std::function<void()> work) {
    auto* engine = ghost::Engine::currentOrNull();
    if (engine == nullptr) return;
    engine->post([alive, work = std::move(work)] {
        // Checked when the work runs, not when it is posted, because the controller may be
        // destroyed in between. Controllers live on the main thread, so this one cannot vanish
        // between the check and the work.
        if (!alive.expired()) work();
    });
}

OptString AdvertBaseController::ID() const {
    if (m_ifDebug && m_testid) return m_testid;
    return m_id;
}

bool AdvertBaseController::ifLoadAndShow() const {
    return m_ifLoadAndShow;
}

std::string AdvertBaseController::EventTagName() const {
    return m_source + "-" + AdvertManager::getAdTtypeString(m_type);
}

void AdvertBaseController::log(int type, const std::string& suffix) const {
    TARNUtil::TARNLog(type, TAG,
                      Name() + " ID " + ID().value_or(std::string()) + " source " + m_source + suffix);
}

void AdvertBaseController::report(const char* eventName, const OptString& value) const {
    EventParams params;
    params.add(EVENT_TAG_ADID, ID());
    params.add(EVENT_TAG_NAME, std::string(eventName));
    if (value) params.add(EVENT_TAG_VALUE, value);
    TARNReport::reportEvent(EventTagName(), params);
}

void AdvertBaseController::remember(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    // Null arguments keep what is already remembered, so a call that passes nothing new still
    // reaches the last listener.
    if (gameObject) m_gameObject = std::move(gameObject);
    if (listener != nullptr) m_listener = listener;
}

bool AdvertBaseController::load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    log(TARNUtil::LOG_TYPE_DEBUG, " load called");
    remember(std::move(gameObject), listener);
    return true;
}

bool AdvertBaseController::startLoad(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    // Named with its class to bypass the virtual load(): a vendor's load() calls startLoad(), so a
    // virtual call would recurse. It comes before the checks, so a refused load still updates the
    // owner and listener.
    AdvertBaseController::load(std::move(gameObject), listener);
    if (m_state == STATE_LOADING) return false;
    if (Consent::adsWaiting()) {
        waitForConsent();
        return false;
    }
    m_state = STATE_LOADING;
    return true;
}

void AdvertBaseController::waitForConsent() {
    // One waiting load per controller: later asks find it already queued.
    if (m_waitsForConsent) return;
    m_waitsForConsent = true;
    Consent::whenAdsMayRequest("", [this, alive = lifetime()] {
        if (alive.expired()) return;
        // Cleared before load(), so that a load which must wait again can queue again. The owner
        // and listener are read only now, so the latest ones given are used.
        m_waitsForConsent = false;
        load(m_gameObject, m_listener);
    });
}

bool AdvertBaseController::Loaded() {
    log(TARNUtil::LOG_TYPE_DEBUG, " isload called");
    if (m_type == AdvertManager::ADTYPE_SPLASH || m_type == AdvertManager::ADTYPE_BANNER) return true;
    // Tested before the "loadSecond" rule so that it also works on units that otherwise stay valid
    // for ever; clearing it makes one request expire one check.
    if (m_expireForced) {
        m_expireForced = false;
        log(TARNUtil::LOG_TYPE_ERROR, " CacheTime touch (expired by the debugger), reload");
        load(m_gameObject, m_listener);
        return false;
    }
    if (m_validLoadSeconds <= 0) return true;
    // With "loadSecond" 3600, an age of 3600 still counts as valid and 3601 reloads. Before the
    // first fill m_loadDate is the minimum date, so the age is huge and this check itself starts a
    // load.
    const int64_t elapsed = ghost::Engine::current().now().secondsSince(m_loadDate);
    if (elapsed <= m_validLoadSeconds) return true;
    log(TARNUtil::LOG_TYPE_ERROR, CACHE_TIME_RELOAD);
    load(m_gameObject, m_listener);
    return false;
}

bool AdvertBaseController::show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    log(TARNUtil::LOG_TYPE_DEBUG, " show called");
    remember(std::move(gameObject), listener);
    // A virtual call, so a vendor's own readiness test counts too; it may also start a reload, and
    // then the show is refused.
    const bool loaded = Loaded();
    // A banner stays up until it is taken down, so only full-screen shows are awaited.
    if (loaded && m_type != AdvertManager::ADTYPE_SPLASH && m_type != AdvertManager::ADTYPE_BANNER)
        m_showOnScreen = true;
    return loaded;
}

bool AdvertBaseController::loadAndShow(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    log(TARNUtil::LOG_TYPE_DEBUG, " loadandshow called");
    remember(gameObject, listener);
    m_ifLoadAndShow = true;
    // When Loaded() has just begun a reload, a vendor load() that uses startLoad() is turned down
    // below, so only one request goes out. m_ifLoadAndShow then makes baseOnLoaded() show the
    // result.
    if (Loaded()) return show(std::move(gameObject), listener);
    return load(std::move(gameObject), listener);
}

bool AdvertBaseController::close() {
    log(TARNUtil::LOG_TYPE_DEBUG, " close called");
    m_gameObject.reset();
    return true;
}

bool AdvertBaseController::hide() {
    log(TARNUtil::LOG_TYPE_DEBUG, " hide called");
    m_gameObject.reset();
    return true;
}

bool AdvertBaseController::Equals(const AdvertBaseController& controller) const {
    // Compares m_id rather than ID(): in debug mode different units may share one test unit and
    // would look equal.
    return m_type == controller.m_type && m_source == controller.m_source && m_id == controller.m_id;
}

void AdvertBaseController::baseOnRequest() {
    log(TARNUtil::LOG_TYPE_DEBUG, " baseOnRequest");
    ++m_counters.loads;
    m_counters.lastRequestTicks = ghost::Engine::current().nowTicks();
    report("request", std::nullopt);
}

void AdvertBaseController::baseOnLoaded() {
    log(TARNUtil::LOG_TYPE_DEBUG, " baseOnLoaded ");
    m_loadDate = ghost::Engine::current().now();
    // Without a noted request the fill time stays as it was. The cast keeps fractions: a gap of
    // two and a half times TICKS_PER_SECOND gives 2.5.
    if (m_counters.lastRequestTicks > 0)
        m_counters.lastFillSeconds = static_cast<double>(m_loadDate.ticks - m_counters.lastRequestTicks) /
                                     ghost::DateTime::TICKS_PER_SECOND;
    // A new fill starts a new show count. Count and state are set before the listener is told, so
    // it sees the ad as loaded.
    m_showTimes = 0;
    m_state = STATE_LOADED;
    if (m_listener != nullptr) m_listener->onAdLoaded(this);
    report("onAdReady", std::nullopt);
    if (m_ifLoadAndShow) show(m_gameObject, m_listener);
}

void AdvertBaseController::baseOnShowed() {
    log(TARNUtil::LOG_TYPE_DEBUG, " baseOnShowed ");
    ++m_showTimes;
    ++m_counters.shows;
    // Cleared before the reload below, which therefore only fills the cache and does not show
    // itself.
    m_ifLoadAndShow = false;
    if (m_listener != nullptr) m_listener->onAdShowed(this);
    report("onAdShow", std::nullopt);
    if (m_type == AdvertManager::ADTYPE_SPLASH || m_type == AdvertManager::ADTYPE_BANNER) return;
    if (m_validShowTimes <= 0) return;
    // With "showTimes" 2, the first show leaves the count at 1 and nothing happens; the second
    // reaches 2 and requests the next ad.
    if (m_showTimes >= m_validShowTimes) {
        log(TARNUtil::LOG_TYPE_DEBUG, " showDate touch, reload");
        load(m_gameObject, m_listener);
    }
}

void AdvertBaseController::baseOnClicked() {
    log(TARNUtil::LOG_TYPE_DEBUG, " baseOnClicked ");
    if (m_listener != nullptr) m_listener->onAdClicked(this);
    report("onAdClick", std::nullopt);
}

void AdvertBaseController::baseOnRewarded(const OptString& message) {
    log(TARNUtil::LOG_TYPE_DEBUG, " baseOnRewarded ");
    if (m_listener != nullptr) m_listener->onAdRewarded(this, message);
    report("onAdRewarded", std::nullopt);
}

void AdvertBaseController::baseOnError(const OptString& error) {
    log(TARNUtil::LOG_TYPE_ERROR, " baseOnError " + error.value_or(std::string()));
    // Read before the state is overwritten and before the listener runs, which may start a new
    // load. From STATE_LOADING this is a failed load and the observers hear of it below; from
    // STATE_LOADED it is a failed show and they do not.
    const bool loadFailed = m_state == STATE_LOADING;
    m_lastErrorWasLoad = loadFailed;
    std::string code;
    // Swapped out so that a code noted for this failure cannot be attached to a later one.
    code.swap(m_errorCode);
    m_state = STATE_ERROR;
    ++m_counters.failures;
    m_counters.lastError = error;
    if (m_listener != nullptr) m_listener->onAdError(this, error);
    m_ifLoadAndShow = false;
    m_gameObject.reset();
    report("onAdFailed", error);
    m_showOnScreen = false;
    // Both m_ifLoadAndShow and m_showOnScreen must be down before this check, or a retired
    // controller would go on listening.
    stopListeningWhenIdle();
    if (loadFailed) {
        const AdLoadFailure failure{m_source, ID().value_or(std::string()), m_placementName, code,
                                    error.value_or(std::string())};
        AdvertManager::notifyObservers([&failure](AdvertObserver& o) { o.onAdLoadFailed(failure); });
    }
}

// Leaves m_state as it was and starts no reload; whether another show is possible is up to the
// next Loaded().
void AdvertBaseController::baseOnFinish(const OptString& info) {
    log(TARNUtil::LOG_TYPE_DEBUG, " baseOnFinish " + info.value_or(std::string()));
    if (m_listener != nullptr) m_listener->onAdFinish(this);
    m_ifLoadAndShow = false;
    m_gameObject.reset();
    report("onAdClosed", info);
    m_showOnScreen = false;
    stopListeningWhenIdle();
}

// Without info the dislike is only logged and reported: the ad still counts as up, so the owner
// and the on-screen flag stay.
void AdvertBaseController::baseOnDislike(const OptString& info) {
    log(TARNUtil::LOG_TYPE_DEBUG, " baseOnDislike " + info.value_or(std::string()));
    if (info && m_listener != nullptr) m_listener->onAdFinish(this);
    if (info) m_gameObject.reset();
    report("onSelected dislike", info);
    if (!info) return;
    m_showOnScreen = false;
    stopListeningWhenIdle();
}

void AdvertBaseController::baseOnPaid(const ghost::networks::AdValue& value) {
    ++m_counters.paidEvents;
    m_counters.revenueMicros += value.valueMicros;
    m_counters.currency = value.currency;
    // Built once for both receivers: the analytics event depends on the configuration, while the
    // observers are told either way.
    const AdPaidEvent paid{value.valueMicros,
                           value.currency,
                           value.precision,
                           m_source,
                           ID().value_or(""),
                           m_placementName,
                           AdvertManager::getAdTtypeString(m_type)};
    if (MediationOptions::reportAdRevenue()) {
        const EventParams params{{"value_micros", std::to_string(paid.valueMicros)},
                                 {"currency", paid.currency},
                                 {"precision", paid.precision},
                                 {"network", paid.network},
                                 {"unit", paid.unit},
                                 {"placement", paid.placement},
                                 {"ad_type", paid.adType}};
        TARNReport::reportEvent(std::string(MediationOptions::EVENT_AD_REVENUE), params);
    }
    AdvertManager::notifyObservers([&paid](AdvertObserver& o) { o.onAdPaid(paid); });
}

void AdvertBaseController::showEnded() {
    m_showOnScreen = false;
    stopListeningWhenIdle();
}

void AdvertBaseController::retire() {
    m_retired = true;
    // An idle controller stops listening at once; otherwise the error, finish or showEnded() path
    // repeats the check.
    stopListeningWhenIdle();
}

void AdvertBaseController::stopListeningWhenIdle() {
    // For a controller retired during a show, the first call returns here because m_showOnScreen
    // is set; baseOnFinish() clears it and its own call goes through.
    if (!m_retired || m_stoppedListening || m_showOnScreen || m_ifLoadAndShow) return;
    // Set before the call, so a nested check from stopListening() cannot run it twice.
    m_stoppedListening = true;
    stopListening();
}

} // namespace Tarn::advertisement
