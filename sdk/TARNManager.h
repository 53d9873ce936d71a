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
    static inline const std::string TAG = "TARNManager adver";
    static inline const std::string AD_LEVELEND_INTERTISITIAL = "levelend_it";
    static inline const std::string ADVERTPARAM_PREFIX = "advertparam";
    static inline const std::string ADVERTPARAM_LL_SUFFIX = "lowerlevel";
    static inline const std::string ADVERTPARAM_LI_SUFFIX = "levelinterval";
    static inline const std::string ADVERTPARAM_LCT_SUFFIX = "levelcoolingtime";

    // Class-level state, in declaration order, with its values at program start.
    /// Created by init; not owned (the ad manager is a process-wide singleton).
    static inline advertisement::AdvertManager* m_adManager = nullptr;
    static inline OptString m_appname = std::string();
    static inline OptString m_appdesc = std::string();
    static inline OptString m_channel = std::string();
    static inline bool m_ifDebug = false;
    static inline bool m_ifLocal = false;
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
    static bool ifDebug() { return m_ifDebug; }
    static bool ifLocal() { return m_ifLocal; }
    static const OptString& channel() { return m_channel; }
    /// The value of tag in the applied configuration as text (a string unchanged, anything
    /// else as its JSON text); no value when nothing was applied or the key is absent.
    static OptString getGBConfigString(const std::string& tag);
    static void CallQuit(const OptString& gameObject);
    static void setAppRunCount(int32_t appRunCount);

    // Start-up
    /// Starts the SDK once per run; false when it already ran.
    static bool init();

    // Ad facade; a listener may be null (the owner object's AdvertListener is used then)
    static bool isLoadAdvertment(const OptString& placementname);
    static bool loadAdvertment(const OptString& placementname, const ghost::ObjectRef& owner,
                               advertisement::AdvertListener* listener = nullptr);
    static bool showAdvertment(const OptString& placementname, const ghost::ObjectRef& owner,
                               advertisement::AdvertListener* listener = nullptr);
    static bool closeAdvertment(const OptString& placementname);
    static bool hideAdvertment(const OptString& placementname);
    static bool showOrLoadAdvertment(const OptString& placement, const ghost::ObjectRef& owner,
                                     advertisement::AdvertListener* listener = nullptr);
    static bool loadAdvertmentIfNot(const OptString& placement, const ghost::ObjectRef& owner,
                                    advertisement::AdvertListener* listener = nullptr);

    // Level-based pacing
    /// level < 0: m_levelNum.
    static bool showOrLoadAdvertmentByParam(const OptString& placement, const ghost::ObjectRef& owner,
                                            int32_t level);
    static int32_t getAdvertParamLowestLevel(const std::string& placement);
    static int32_t getAdvertParamLevelInterval(const std::string& placement);
    /// Whole seconds.
    static int32_t getAdvertParamLevelCoolingTime(const std::string& placement);
    /// A whole configuration key; 0 when absent.
    static int32_t getAdvertIntParam(const std::string& paramName);
    static void readAdvertParam();
    static bool ifAdvertShowCooled(const std::string& placement);
    static void setAdvertShowCoolingTime(const std::string& placement);
    /// The debugger's reset: the placement's interval counter and cooling time are forgotten,
    /// so its next paced show goes as the first one did.
    static void resetAdvertPacing(const std::string& placement);
    /// "placement|number": sets placement to the first piece, returns the second.
    static int32_t parseAdvertParam(const std::string& param, std::string& placement);
    /// The text before the first "|" (all of it without one); none for none.
    static OptString getPlacementByCallbackParam(const OptString& param);

    // Level lifecycle
    static void levelStart(const ghost::ObjectRef& owner, const OptString& level, int32_t levelNum,
                           const OptString& user_level);
    /// level none or levelNum < 0: m_levelNum and its text; duration none: measured.
    static void levelSuccess(const ghost::ObjectRef& owner, OptString level, int32_t levelNum,
                             OptString duration, const OptString& user_level, bool ifShowAd);
    static void levelFailure(const ghost::ObjectRef& owner, OptString level, int32_t levelNum,
                             OptString duration, const OptString& user_level, bool ifShowAd);
    /// Whole milliseconds since the level's start as text; "0" when it has none.
    static std::string getLevelDuration(const OptString& level);

    // Remote refresh; needs the ad manager that init created
    static ghost::Task updateRemoteConfig();

    // Sharing and feedback
    static void shareString(const OptString& shareSubject, const OptString& shareBody);
    static void mailString(const OptString& address, const OptString& subject, const OptString& body);

private:
    static inline ghost::BridgeHandle s_AJClass;
};

} // namespace Tarn
