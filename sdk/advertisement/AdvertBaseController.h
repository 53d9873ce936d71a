#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "sdk/TarnTypes.h"
#include "sdk/advertisement/AdvertControllerListener.h"

namespace ghost::networks {
struct AdValue; // networks/common/AdValue.h: the networks' headers are not part of the package
}

namespace Tarn::advertisement {

/// One ad unit of one network for one ad type: load state, cache lifetime, show count, log
/// lines and the analytics event of every ad event. Owned by its placement; used on the
/// engine's main thread only. Vendor subclasses talk to their network and call the
/// baseOn... entries from their handlers (on the main thread, see postToMainThread).
class AdvertBaseController {
public:
    /// The tag of the controllers' log lines.
    static constexpr const char* TAG = "AdvertBaseController";
    /// Key of the unit id in a controller's analytics event.
    static constexpr const char* EVENT_TAG_ADID = "ad-id";
    /// Key of the ad event's name ("request", "onAdShow", ...) in the analytics event.
    static constexpr const char* EVENT_TAG_NAME = "event-name";
    /// Key of the ad event's value (an error, a close reason) in the analytics event.
    static constexpr const char* EVENT_TAG_VALUE = "event-value";
    /// "adList" entry: the network's unit id.
    static constexpr const char* CFG_TAG_ADID = "adid";
    /// "adList" entry: seconds a loaded ad stays valid (<= 0: for ever).
    static constexpr const char* CFG_TAG_ADLOADSECOND = "loadSecond";
    /// "adList" entry: shows of one loaded ad before it is reloaded (<= 0: no limit).
    static constexpr const char* CFG_TAG_ADSHOWTIMES = "showTimes";

    /// state(): nothing asked yet.
    static constexpr int32_t STATE_IDLE = 0;
    /// state(): a load is outstanding.
    static constexpr int32_t STATE_LOADING = 1;
    /// state(): an ad is loaded.
    static constexpr int32_t STATE_LOADED = 2;
    /// state(): the last load or show failed.
    static constexpr int32_t STATE_ERROR = -1;

    /// Ends the lifetime token, so work a network posted for this controller is dropped.
    virtual ~AdvertBaseController();
    AdvertBaseController(const AdvertBaseController&) = delete;
    AdvertBaseController& operator=(const AdvertBaseController&) = delete;

    /// Whether cfgObj can become a controller: "loadSecond" and "showTimes" 32-bit integers,
    /// "adid" a string when present. On false, problem names the offending key.
    static bool isValidConfig(const Json& cfgObj, std::string& problem);

    /// Remembers the owner object and listener (when given); subclasses then request an ad.
    /// Returns whether a request was made (the base: true).
    virtual bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener);
    /// The cache-expiry rule; an expired ad starts a reload and reads false.
    /// Splash and banner units, and units without "loadSecond", never expire.
    virtual bool Loaded();
    /// Remembers the owner and listener and returns whether the ad is loaded; subclasses then
    /// ask their network to show it. A full-screen ad counts as on screen until it ends.
    virtual bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener);
    /// Shows when loaded, else loads and shows as soon as the ad is ready.
    virtual bool loadAndShow(ghost::ObjectRef gameObject, AdvertControllerListener* listener);
    /// Forgets the owner object; subclasses take their ad down. Returns true.
    virtual bool close();
    /// Forgets the owner object; subclasses hide their banner. Returns true.
    virtual bool hide();
    /// Same type, source and configured unit id (the test unit plays no part).
    virtual bool Equals(const AdvertBaseController& controller) const;

    // For vendor controllers and the ad layer.
    /// The unit id in effect: the test unit in debug mode when there is one, else "adid".
    virtual OptString ID() const;
    /// Whether the ad shows itself as soon as it loads (loadAndShow).
    virtual bool ifLoadAndShow() const;
    // What a vendor subclass calls from its network's handlers, on the main thread. Each
    // writes one log line and reports its analytics event ("request", "onAdReady", ...).
    /// A request went to the network: counts it and notes its time.
    virtual void baseOnRequest();
    /// The network filled the unit: loaded from now, the listener told, a pending
    /// loadAndShow shown.
    virtual void baseOnLoaded();
    /// The ad is on screen: counts the show and reloads once "showTimes" is reached.
    virtual void baseOnShowed();
    /// The player clicked the ad: the listener told.
    virtual void baseOnClicked();
    /// The reward was earned; message is the network's text: the listener told.
    virtual void baseOnRewarded(const OptString& message);
    /// The load or show failed with error: state STATE_ERROR, the listener told, the owner
    /// forgotten.
    virtual void baseOnError(const OptString& error);
    /// The ad ended; info is the network's close reason: the listener told onAdFinish.
    virtual void baseOnFinish(const OptString& info);
    /// The player dismissed the ad as unwanted; with info it counts as finished.
    virtual void baseOnDislike(const OptString& info);
    /// The network's paid event of a shown ad: counted, handed to the observers and, when the
    /// global configuration asks for it, reported as "ad_revenue".
    virtual void baseOnPaid(const ghost::networks::AdValue& value);
    /// The placement this controller serves, for the paid events and the observers.
    void setPlacementName(std::string name) { m_placementName = std::move(name); }
    /// The placement set by setPlacementName; empty before. Main thread.
    const std::string& placementName() const { return m_placementName; }
    /// Whether the last baseOnError ended a load (rather than a show).
    bool lastErrorWasLoad() const { return m_lastErrorWasLoad; }
    /// The debugger's "expire": the next Loaded() of a full-screen ad reads its cache as
    /// expired (and so starts a reload), whatever "loadSecond" says. Banners never expire.
    void expireCachedAd() { m_expireForced = true; }
    /// A new configuration replaced this controller's placement, which the manager keeps as its
    /// backup. A full-screen ad this controller showed that is still up keeps reaching it (and
    /// through the placement the game) until it closes or fails, and so does a pending load and
    /// show; then the controller stops listening (stopListening), so that the new controllers'
    /// ads of the same unit do not count twice.
    void retire();

    /// One of STATE_*.
    int32_t state() const { return m_state; }
    /// The ad type code (AdvertManager::ADTYPE_*).
    int32_t type() const { return m_type; }
    /// The network's "source" name ("Admob", "TopOn", "Unity").
    const std::string& source() const { return m_source; }
    /// Shows of the ad loaded last.
    int32_t showTimes() const { return m_showTimes; }
    /// Local time of the last fill; DateTime::minValue() before one.
    ghost::DateTime loadDate() const { return m_loadDate; }
    /// The owner object of the last load or show; empty after a close or an end.
    const ghost::ObjectRef& gameObject() const { return m_gameObject; }
    /// The placement the events go to; null before the first load.
    AdvertControllerListener* listener() const { return m_listener; }
    /// The "adList" entry the controller was made from.
    const Json& config() const { return m_cfgObj; }
    /// "loadSecond" of the entry.
    int32_t validLoadSeconds() const { return m_validLoadSeconds; }
    /// "showTimes" of the entry.
    int32_t validShowTimes() const { return m_validShowTimes; }

    /// Ad events since construction, for the mediation inspector; no behaviour reads them.
    struct Counters {
        int32_t loads = 0;            ///< requests (baseOnRequest)
        int32_t failures = 0;         ///< failed loads and shows (baseOnError)
        int32_t shows = 0;            ///< ads on screen (baseOnShowed)
        OptString lastError;          ///< the last error text; none before one
        int64_t lastRequestTicks = 0; ///< local time of the last request, 0: none
        /// Seconds from the last request to its fill; negative until a request filled.
        double lastFillSeconds = -1.0;
        int32_t paidEvents = 0;    ///< paid events the network reported for this controller
        int64_t revenueMicros = 0; ///< sum of the paid events' values, whatever their currency
        std::string currency;      ///< of the last paid event
    };
    /// The counters so far.
    const Counters& counters() const { return m_counters; }

protected:
    /// A controller of the "adList" entry cfgObj (checked by isValidConfig) for the
    /// application appName / appDesc; ifDebug uses the entry's test unit when it has one.
    AdvertBaseController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    /// The same, then the vendor's base fields: the ad type (AdvertManager::ADTYPE_*), the
    /// network's "source" name, the log tag, and the network's test unit (none without one).
    AdvertBaseController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug, int32_t type,
                         std::string source, std::string controllerName, OptString testid);

    /// The start of a vendor load that sends a request: the base load, then false while a
    /// load is outstanding (one at a time), else the controller is marked loading.
    bool startLoad(ghost::ObjectRef gameObject, AdvertControllerListener* listener);
    /// Leaves the client of a network that hands a unit's notices to every controller of that
    /// unit. Called at most once, when a retired controller has nothing on screen or pending.
    /// The default does nothing: events of an ad object of this controller's own belong to it.
    virtual void stopListening() {}
    /// The show asked of the network ended without an error or a finish entry (a failure the
    /// network only reports to be logged).
    void showEnded();
    /// The network's reason code of the failure about to be reported by baseOnError; a network
    /// that has codes calls it first.
    void noteErrorCode(std::string code) { m_errorCode = std::move(code); }

    /// Expires when this controller is destroyed. Copy it on the main thread (in the
    /// constructor or load) into handlers that a network calls, and drop their work once it expired.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }
    /// Runs work on the main thread at the start of the next frame, unless the controller
    /// that alive belongs to is gone by then. Safe from any thread.
    static void postToMainThread(const std::weak_ptr<const void>& alive, std::function<void()> work);

    // The state the vendor controllers share; theirs to read and write, not the reference's.
    /// @cond VENDOR_STATE
    std::string m_controllerName;
    Json m_cfgObj;
    ghost::ObjectRef m_gameObject;
    std::string m_appName;
    std::string m_appDesc;
    int32_t m_type = 0;
    std::string m_source;
    OptString m_id;
    OptString m_testid;
    int32_t m_validShowTimes = 0;
    int32_t m_validLoadSeconds = 0;
    bool m_ifDebug = false;
    AdvertControllerListener* m_listener = nullptr;
    bool m_ifLoadAndShow = false;
    ghost::DateTime m_loadDate = ghost::DateTime::minValue();
    int32_t m_showTimes = 0;
    int32_t m_state = STATE_IDLE;
    /// @endcond

private:
    const std::string& Name() const { return m_controllerName; }
    std::string EventTagName() const;
    void log(int type, const std::string& suffix) const;
    void report(const char* eventName, const OptString& value) const;
    void remember(ghost::ObjectRef gameObject, AdvertControllerListener* listener);

    /// After a retirement: leaves the network once nothing is on screen or pending.
    void stopListeningWhenIdle();
    /// Consent is asked and not answered: the load goes once the player has answered.
    void waitForConsent();

    std::shared_ptr<const void> m_lifetime;
    Counters m_counters;
    std::string m_placementName;
    std::string m_errorCode;
    bool m_lastErrorWasLoad = false;
    bool m_expireForced = false;
    bool m_retired = false;
    /// A full-screen show was asked of the network and has not closed or failed yet.
    bool m_showOnScreen = false;
    bool m_stoppedListening = false;
    bool m_waitsForConsent = false;
};

} // namespace Tarn::advertisement
