#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/Bridge.h"
#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "engine/Task.h"
#include "sdk/BridgeClassName.h"
#include "sdk/TarnTypes.h"

namespace Tarn::advertisement {
class AdvertManager;
class AdvertListener;
} // namespace Tarn::advertisement

namespace Tarn {

/// The SDK's static facade: start-up, global configuration, the ad facade and level-based
/// pacing, the level lifecycle, the remote refresh, sharing and the bridge calls that go with
/// them. Static members only, main thread only. Its implementation is split by concern into
/// TARNManager_Config.cpp, _Init, _Ads, _Level, _Remote and _Share.
///
/// Process-wide state: resetState() returns every field below to its initial value; it runs
/// as part of the "Tarn.core" reset hook, which registerResetHook() installs (idempotent,
/// cheap). Every concern calls registerResetHook() before it first changes a field here.
class TARNManager {
public:
    // Constants
    /// The tag of the facade's log lines.
    static inline const std::string TAG = "TARNManager adver";
    /// The placement of the level-end interstitial that the level lifecycle paces.
    static inline const std::string AD_LEVELEND_INTERTISITIAL = "levelend_it";
    /// First piece of a pacing key: "advertparam_<placement>_<suffix>".
    static inline const std::string ADVERTPARAM_PREFIX = "advertparam";
    /// Pacing key suffix: the lowest level that shows the placement.
    static inline const std::string ADVERTPARAM_LL_SUFFIX = "lowerlevel";
    /// Pacing key suffix: levels to skip between two shows.
    static inline const std::string ADVERTPARAM_LI_SUFFIX = "levelinterval";
    /// Pacing key suffix: whole seconds that must pass between two shows.
    static inline const std::string ADVERTPARAM_LCT_SUFFIX = "levelcoolingtime";

    // Class-level state, in declaration order, with its values at program start.
    /// Created by init; not owned (the ad manager is a process-wide singleton).
    static inline advertisement::AdvertManager* m_adManager = nullptr;
    /// "appname" of the applied global configuration.
    static inline OptString m_appname = std::string();
    /// "appdesc" of the applied global configuration.
    static inline OptString m_appdesc = std::string();
    /// "channel" of the applied global configuration: the remote refresh asks for its files.
    static inline OptString m_channel = std::string();
    /// "debug" of the applied global configuration: debug log lines and event checks.
    static inline bool m_ifDebug = false;
    /// "local" of the applied global configuration.
    static inline bool m_ifLocal = false;
    /// Whether init() ran in this process.
    static inline bool m_ifInit = false;
    /// The applied global configuration, whole; none until one was applied.
    static inline std::optional<Json> m_gbcfgJson;
    /// Bridge class of AJClass(); read when the handle is first opened.
    static inline std::string javaClassName = BRIDGE_CLASS_NAME;
    /// Every "advertparam..." key of the configuration with its value as text; none until the
    /// first parameter lookup.
    static inline std::optional<std::map<std::string, std::string>> m_advertParam;
    /// Placement to the local time of its last paced show in 100-ns ticks (0: never shown).
    static inline std::optional<std::map<std::string, int64_t>> m_advertCoolingTimeTable;
    /// Level text to the local time of its last start.
    static inline std::optional<std::map<std::string, ghost::DateTime>> m_levelTimeDic;
    /// Level text to the engine's monotonic seconds at its last start: the measure of a level
    /// whose wall-clock span comes out negative (the clock was set back during it).
    static inline std::optional<std::map<std::string, double>> m_levelStartSeconds;
    /// The level number of the last levelStart().
    static inline int32_t m_levelNum = 0;

    /// The bridge handle, opened on javaClassName on first use and kept for the run.
    static const ghost::BridgeHandle& AJClass();

    /// Returns every field above to its value at program start.
    static void resetState();
    /// Installs the "Tarn.core" reset hook (TARNManager, TARNReport, TARNLocalization).
    static void registerResetHook();

    // Global configuration
    /// Applies a configuration text; absent or empty text changes nothing, and so does text
    /// that is not a JSON object (one error line).
    static void readGbConfig(const OptString& cfgString);
    /// The applied configuration's "debug": true turns on debug log lines and event checks.
    static bool ifDebug() { return m_ifDebug; }
    /// The applied configuration's "local".
    static bool ifLocal() { return m_ifLocal; }
    /// The applied configuration's "channel"; empty before one was applied.
    static const OptString& channel() { return m_channel; }
    /// The value of tag in the applied configuration as text (a string unchanged, anything
    /// else as its JSON text); no value when nothing was applied or the key is absent.
    static OptString getGBConfigString(const std::string& tag);
    /// Asks the platform bridge to quit the game (on the desktop: the engine quits after the
    /// frame); gameObject names the object that asked, none for nobody.
    static void CallQuit(const OptString& gameObject);
    /// Tells the platform bridge the launch count appRunCount (TARNUtil::AppRunCount()).
    static void setAppRunCount(int32_t appRunCount);

    // Start-up
    /// Starts the SDK once per run; false when it already ran.
    static bool init();

    // Ad facade; a listener may be null (the owner object's AdvertListener is used then).
    // Before init() each call writes one error line and returns false.
    /// Whether placementname (an "adcfg.json" placement) holds an ad ready to show; false for
    /// an unknown or empty name.
    static bool isLoadAdvertment(const OptString& placementname);
    /// Asks every controller of placementname to load; its events go to listener (or owner's).
    /// Returns whether they were asked: false for an unknown placement, one switched off
    /// ("ifshow"), one not yet valid at this launch count, or one without controllers.
    static bool loadAdvertment(const OptString& placementname, const ghost::ObjectRef& owner,
                               advertisement::AdvertListener* listener = nullptr);
    /// Shows placementname's loaded ad; listener (or owner's) is told onAdShowed and, at the
    /// end, onAdFinished. Returns whether a controller showed it: false when none is loaded.
    static bool showAdvertment(const OptString& placementname, const ghost::ObjectRef& owner,
                               advertisement::AdvertListener* listener = nullptr);
    /// Asks every controller of placementname to close its ad; false only for an unknown
    /// placement.
    static bool closeAdvertment(const OptString& placementname);
    /// Hides placementname's banner; false for an unknown placement or one of another type
    /// (nothing done then).
    static bool hideAdvertment(const OptString& placementname);
    /// Shows placement when loaded (event "ADSHOW_<placement>_show"), else starts its load
    /// (event "ADSHOW_<placement>_load"). Returns whether it was shown.
    static bool showOrLoadAdvertment(const OptString& placement, const ghost::ObjectRef& owner,
                                     advertisement::AdvertListener* listener = nullptr);
    /// Starts a load unless placement already holds a loaded ad; true when it does.
    static bool loadAdvertmentIfNot(const OptString& placement, const ghost::ObjectRef& owner,
                                    advertisement::AdvertListener* listener = nullptr);

    // Level-based pacing
    /// Shows or loads placement (showOrLoadAdvertment) when the pacing of the global
    /// configuration lets level show it: at or above its lowest level, after its level
    /// interval (counted in the preferences) and its cooling time. level < 0: m_levelNum.
    /// Returns whether the ad was shown.
    static bool showOrLoadAdvertmentByParam(const OptString& placement, const ghost::ObjectRef& owner,
                                            int32_t level);
    /// "advertparam_<placement>_lowerlevel" of the configuration; 0 when absent.
    static int32_t getAdvertParamLowestLevel(const std::string& placement);
    /// "advertparam_<placement>_levelinterval" of the configuration; 0 when absent.
    static int32_t getAdvertParamLevelInterval(const std::string& placement);
    /// "advertparam_<placement>_levelcoolingtime" in whole seconds; 0 when absent.
    static int32_t getAdvertParamLevelCoolingTime(const std::string& placement);
    /// A whole configuration key; 0 when absent.
    static int32_t getAdvertIntParam(const std::string& paramName);
    /// Collects every "advertparam..." key of the applied configuration into m_advertParam,
    /// once; the lookups above call it.
    static void readAdvertParam();
    /// Whether placement's cooling time has passed since its last paced show (true without a
    /// cooling time, on the first check, and when the wall clock was set back).
    static bool ifAdvertShowCooled(const std::string& placement);
    /// Notes now as placement's last paced show, once it was checked by ifAdvertShowCooled.
    static void setAdvertShowCoolingTime(const std::string& placement);
    /// The debugger's reset: the placement's interval counter and cooling time are forgotten,
    /// so its next paced show goes as the first one did.
    static void resetAdvertPacing(const std::string& placement);
    /// "placement|number": sets placement to the first piece, returns the second.
    static int32_t parseAdvertParam(const std::string& param, std::string& placement);
    /// The text before the first "|" (all of it without one); none for none.
    static OptString getPlacementByCallbackParam(const OptString& param);

    // Level lifecycle
    /// A level begins: notes its start time for the duration, loads the level-end
    /// interstitial unless loaded (its events to owner's listener) and reports the level
    /// ("_enter"). level is its text, levelNum its number, user_level the player's level.
    static void levelStart(const ghost::ObjectRef& owner, const OptString& level, int32_t levelNum,
                           const OptString& user_level);
    /// A level is won: reports it ("_success") with its duration and, when ifShowAd, shows the
    /// level-end interstitial as its pacing allows (showOrLoadAdvertmentByParam).
    /// level none or levelNum < 0: m_levelNum and its text; duration none: measured.
    static void levelSuccess(const ghost::ObjectRef& owner, OptString level, int32_t levelNum,
                             OptString duration, const OptString& user_level, bool ifShowAd);
    /// A level is lost: as levelSuccess, reported as "_fail".
    static void levelFailure(const ghost::ObjectRef& owner, OptString level, int32_t levelNum,
                             OptString duration, const OptString& user_level, bool ifShowAd);
    /// Whole milliseconds since the level's start as text; "0" when it has none.
    static std::string getLevelDuration(const OptString& level);

    // Remote refresh; needs the ad manager that init created
    /// Asks the configuration service (SdkSettings::configService) for the global and then
    /// the advertising configuration, applies and stores each answer; the outcome is in
    /// RemoteRefreshStatus::last(). A task to start on the engine (Engine::startTask).
    static ghost::Task updateRemoteConfig();

    // Sharing and feedback
    /// Hands a subject and a text to the platform's sharing (on the desktop: a mail without a
    /// recipient, opened in the system's mail program).
    static void shareString(const OptString& shareSubject, const OptString& shareBody);
    /// Opens a mail to address with subject and body in the system's mail program; an address
    /// that is not a plain one is refused with one error line.
    static void mailString(const OptString& address, const OptString& subject, const OptString& body);

private:
    static inline ghost::BridgeHandle s_AJClass;
};

} // namespace Tarn
