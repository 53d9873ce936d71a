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
    static constexpr const char* TAG = "AdvertBaseController";
    static constexpr const char* EVENT_TAG_ADID = "ad-id";
    static constexpr const char* EVENT_TAG_NAME = "event-name";
    static constexpr const char* EVENT_TAG_VALUE = "event-value";
    static constexpr const char* CFG_TAG_ADID = "adid";
    static constexpr const char* CFG_TAG_ADLOADSECOND = "loadSecond";
    static constexpr const char* CFG_TAG_ADSHOWTIMES = "showTimes";

    static constexpr int32_t STATE_IDLE = 0;
    static constexpr int32_t STATE_LOADING = 1;
    static constexpr int32_t STATE_LOADED = 2;
    static constexpr int32_t STATE_ERROR = -1;

    virtual ~AdvertBaseController();
    AdvertBaseController(const AdvertBaseController&) = delete;
    AdvertBaseController& operator=(const AdvertBaseController&) = delete;

    /// Whether cfgObj can become a controller: "loadSecond" and "showTimes" 32-bit integers,
    /// "adid" a string when present. On false, problem names the offending key.
    static bool isValidConfig(const Json& cfgObj, std::string& problem);

    /// Remembers the owner object and listener (when given); subclasses then request an ad.
    virtual bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener);
    /// The cache-expiry rule; an expired ad starts a reload and reads false.
    virtual bool Loaded();
    virtual bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener);
    /// Shows when loaded, else loads and shows as soon as the ad is ready.
    virtual bool loadAndShow(ghost::ObjectRef gameObject, AdvertControllerListener* listener);
    virtual bool close();
    virtual bool hide();
    /// Same type, source and configured unit id (the test unit plays no part).
    virtual bool Equals(const AdvertBaseController& controller) const;

    // For vendor controllers and the ad layer.
    /// The unit id in effect: the test unit in debug mode when there is one, else "adid".
    virtual OptString ID() const;
    virtual bool ifLoadAndShow() const;
    virtual void baseOnRequest();
    virtual void baseOnLoaded();
    virtual void baseOnShowed();
    virtual void baseOnClicked();
    virtual void baseOnRewarded(const OptString& message);
    virtual void baseOnError(const OptString& error);
    virtual void baseOnFinish(const OptString& info);
    virtual void baseOnDislike(const OptString& info);
    /// The network's paid event of a shown ad: counted, handed to the observers and, when the
    /// global configuration asks for it, reported as "ad_revenue".
    virtual void baseOnPaid(const ghost::networks::AdValue& value);
    /// The placement this controller serves, for the paid events and the observers.
    void setPlacementName(std::string name) { m_placementName = std::move(name); }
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

    int32_t state() const { return m_state; }
    int32_t type() const { return m_type; }
    const std::string& source() const { return m_source; }
    int32_t showTimes() const { return m_showTimes; }
    ghost::DateTime loadDate() const { return m_loadDate; }
    const ghost::ObjectRef& gameObject() const { return m_gameObject; }
    AdvertControllerListener* listener() const { return m_listener; }
    const Json& config() const { return m_cfgObj; }
    int32_t validLoadSeconds() const { return m_validLoadSeconds; }
    int32_t validShowTimes() const { return m_validShowTimes; }

    /// Ad events since construction, for the mediation inspector; no behaviour reads them.
    struct Counters {
        int32_t loads = 0; ///< requests (baseOnRequest)
        int32_t failures = 0;
        int32_t shows = 0;
        OptString lastError;
        int64_t lastRequestTicks = 0; ///< local time of the last request, 0: none
        /// Seconds from the last request to its fill; negative until a request filled.
        double lastFillSeconds = -1.0;
        int32_t paidEvents = 0;
        int64_t revenueMicros = 0; ///< sum of the paid events' values, whatever their currency
        std::string currency;      ///< of the last paid event
    };
    const Counters& counters() const { return m_counters; }

protected:
    AdvertBaseController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);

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
