#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Task.h"
#include "sdk/TarnTypes.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertObserver.h"
#include "sdk/advertisement/AdvertOverview.h"
#include "sdk/advertisement/AdvertPlacement.h"

namespace Tarn::advertisement {

/// The ad mediation layer's single entry point: reads "adcfg.json", starts the listed
/// networks and builds the named placements. One per process (getInstance); it lives until
/// the process ends. Main thread only, apart from the creation lock.
class AdvertManager {
public:
    /// The tag of the manager's log lines.
    static constexpr const char* TAG = "AdvertManager";
    /// The manager's folder under the data folder (localPath()).
    static constexpr const char* LOCALPATHNAME = "Tarn/";
    /// A permission a network needs (getNeededPermissionByAdSource); no meaning on the desktop.
    static constexpr const char* PERMISSION_INTERNET = "android.permission.INTERNET";
    /// A permission a network needs; no meaning on the desktop.
    static constexpr const char* PERMISSION_READ_PHONE_STATE = "android.permission.READ_PHONE_STATE";
    /// A permission a network needs; no meaning on the desktop.
    static constexpr const char* PERMISSION_READ_EXTERNAL_STORAGE =
        "android.permission.READ_EXTERNAL_STORAGE";
    /// A permission a network needs; no meaning on the desktop.
    static constexpr const char* PERMISSION_WRITE_EXTERNAL_STORAGE =
        "android.permission.WRITE_EXTERNAL_STORAGE";
    /// Ad type code of a placement "type" "Splash".
    static constexpr int32_t ADTYPE_SPLASH = 1;
    /// Ad type code of "Banner".
    static constexpr int32_t ADTYPE_BANNER = 2;
    /// Ad type code of "Interstitial".
    static constexpr int32_t ADTYPE_INTERSTITIAL = 3;
    /// Ad type code of "RewardVideo".
    static constexpr int32_t ADTYPE_REWARDVIDEO = 5;
    /// Ad type code of "FullVideo".
    static constexpr int32_t ADTYPE_FULLVIDEO = 6;
    /// A "source" name the configuration may list; no network of this SDK serves it.
    static constexpr const char* ADSOURCE_VIVO = "vivo";
    /// A "source" name the configuration may list; no network of this SDK serves it.
    static constexpr const char* ADSOURCE_GDT = "GDT";
    /// A "source" name the configuration may list; no network of this SDK serves it.
    static constexpr const char* ADSOURCE_TT = "TT";
    /// "source" of the AdMob network.
    static constexpr const char* ADSOURCE_ADMOB = "Admob";
    /// "source" of the Unity Ads network.
    static constexpr const char* ADSOURCE_UNITY = "Unity";
    /// "source" of the TopOn network.
    static constexpr const char* ADSOURCE_TOPON = "TopOn";
    /// Key of a vendor's application id in its parameters.
    static constexpr const char* ADAPPID = "appid";
    /// The start-up splash placement (LoadAndShowSplash).
    static constexpr const char* ADPOSITION_DEFSPLASH = "splash_position";
    /// The launch count from which the start-up splash shows.
    static constexpr int32_t ADLAUNCHTIME_DEFSPLASH = 1;
    /// The start-up banner placement (LoadSetupBanner).
    static constexpr const char* ADPOSITION_DEFSETUPBANNER = "setupbanner_position";
    /// The launch count from which the start-up banner shows.
    static constexpr int32_t ADLAUNCHTIME_DEFSETUPBANNER = 1;
    /// The start-up interstitial placement (LoadSetupInterstitial).
    static constexpr const char* ADPOSITION_DEFSETUPRETINTERSTITIAL = "setupinterstitial_position";
    /// The launch count from which the start-up interstitial shows.
    static constexpr int32_t ADLAUNCHTIME_DEFSETUPRETINTERSTITIAL = 1;
    /// "adcfg.json": the list of networks to start.
    static constexpr const char* CFG_TAG_VENDORLIST = "vendorList";
    /// "adcfg.json": a network's application id.
    static constexpr const char* CFG_TAG_APPID = "appid";
    /// "adcfg.json": a network's or a placement's name.
    static constexpr const char* CFG_TAG_NAME = "name";
    /// "adcfg.json": a placement's ad type ("Interstitial", ...).
    static constexpr const char* CFG_TAG_TYPE = "type";
    /// "adcfg.json": a network recorded but not started.
    static constexpr const char* CFG_TAG_NOTINIT = "notinit";
    /// "adcfg.json": the list of placements.
    static constexpr const char* CFG_TAG_PLACEMENTLIST = "placeList";
    /// "adcfg.json": a placement's show type ("Rotate", "Random", else priority).
    static constexpr const char* CFG_TAG_PLACEMENTPLAYMODEL = "playModel";
    /// "adcfg.json": the launch count from which a placement is active.
    static constexpr const char* CFG_TAG_PLACEMENTLAUNCHTIME = "launchTime";
    /// "adcfg.json": whether a placement is switched on.
    static constexpr const char* CFG_TAG_PLACEMENTIFSHOW = "show";
    /// "adcfg.json": a placement's controllers in order.
    static constexpr const char* CFG_TAG_ADLIST = "adList";
    /// "adcfg.json": the network of one controller.
    static constexpr const char* CFG_TAG_ADSOURCE = "source";

    /// Placements by name.
    using PlacementMap = std::map<std::string, std::unique_ptr<AdvertPlacement>>;
    /// A network's parameters by network name: key to value.
    using VendorParam = std::map<std::string, std::map<std::string, std::string>>;

    /// Creates the manager on first use, then sets the name and description when given and
    /// applies the stored ("adconfig") or the packaged ("adcfg.json") configuration.
    static AdvertManager* getInstance(const OptString& appName, const OptString& appDesc, bool ifDebug);
    /// The manager, or null (with an error line) before getInstance.
    static AdvertManager* Instance();

    /// Destroys the placements; only the process reset of tests ends a manager.
    virtual ~AdvertManager();
    AdvertManager(const AdvertManager&) = delete;
    AdvertManager& operator=(const AdvertManager&) = delete;

    /// Starts the vendors and builds the placements. A second application keeps the first
    /// placements as a backup and builds a new set; a third leaves the placements alone and
    /// returns false. A config that is not an object applies nothing and returns false.
    virtual bool libInitByJConfig(const Json& config);
    /// The placement of that name, made when missing; null for an empty name.
    virtual AdvertPlacement* createPlacement(int32_t type, const OptString& position, int32_t showType,
                                             int32_t validLaunchTimes, bool ifShow);
    /// The placement named position; null when there is none (an empty name: one error line).
    virtual AdvertPlacement* getPlacement(const OptString& position);
    /// The recorded "appid" of a vendor; none when the vendor is not recorded or had none.
    virtual OptString getAppId(const OptString& source) const;
    /// The application name getInstance was given ("appname" of the global configuration).
    virtual const std::string& AppName() const { return m_appName; }
    /// The application description getInstance was given ("appdesc").
    virtual const std::string& AppDesc() const { return m_appDesc; }
    /// The name of an ad type code: "Splash", "Banner", "Interstitial", "RewardVideo",
    /// "FullVideo", else "UnknowType".
    static std::string getAdTtypeString(int32_t adtype);
    /// Extends permissionList in place with what the source's network needs.
    virtual void getNeededPermissionByAdSource(const OptString& source,
                                               std::vector<std::string>& permissionList);

    /// Start-up placements: each task looks its placement up and loads and shows it at its
    /// first step, and ends at the next. A missing placement is one error line.
    /// This one: the splash (ADPOSITION_DEFSPLASH). A task to start on the engine.
    ghost::Task LoadAndShowSplash(ghost::ObjectRef gameObject, AdvertListener* listener);
    /// The start-up banner (ADPOSITION_DEFSETUPBANNER), as LoadAndShowSplash.
    ghost::Task LoadSetupBanner(ghost::ObjectRef gameObject, AdvertListener* listener);
    /// The start-up interstitial (ADPOSITION_DEFSETUPRETINTERSTITIAL), as LoadAndShowSplash.
    ghost::Task LoadSetupInterstitial(ghost::ObjectRef gameObject, AdvertListener* listener);
    /// Closes the start-up splash; false (one error line) when there is no such placement.
    virtual bool closeSplash();
    /// Closes the start-up banner; false (one error line) when there is no such placement.
    virtual bool CloseSetupBanner();

    /// Downloads the advertising configuration for channel and applies it when it changed.
    ghost::Task updateRemoteConfig(std::string channel);

    /// Whether debug log lines are written (the global configuration's "debug").
    bool ifDebug() const { return m_ifDebug; }
    /// The manager's folder in the data folder ("Tarn/"), made with the manager.
    const std::filesystem::path& localPath() const { return m_localPath; }
    /// Whether a second configuration was applied, so the first placements are kept aside.
    bool hasBackupPlacements() const { return m_bkplacementList != nullptr; }

    /// What the mediation layer is doing now (AdvertManager_Overview.cpp): read only, main
    /// thread only; not ready before the manager exists. Writes no log line.
    static AdvertInspection inspect();
    /// The placements in force, by name.
    const PlacementMap& placements() const { return m_placementList; }

    /// A studio's observer (AdvertManager_Observers.cpp): load failures, paid events and consent
    /// changes, on the main thread. Not owned; remove it before it is destroyed. Adding one
    /// twice is one entry. Usable before the manager exists.
    static void addObserver(AdvertObserver* observer);
    /// Takes an observer out; one never added is ignored. Main thread.
    static void removeObserver(AdvertObserver* observer);
    /// Main thread: gives the notice to every observer registered when its turn comes.
    static void notifyObservers(const std::function<void(AdvertObserver&)>& notice);

private:
    AdvertManager(const OptString& appName, const OptString& appDesc, bool ifDebug);

    void applyStoredOrPackagedConfig();
    void initVendorByAppID(const OptString& source, const OptString& appId, bool notinit);
    void initVendor(const OptString& source, const VendorParam& param);
    int32_t MinValidLaunchtime() const;
    static void addNeededPermission(std::vector<std::string>& permissionList, const std::string& permission);
    static int32_t getPlaceTypeByConfig(const OptString& type);
    static int32_t getPlayModelByConfig(const OptString& model);
    void applyPlace(const Json& place);
    ghost::Task startupPlacementTask(const char* position, const char* missingLine,
                                     ghost::ObjectRef gameObject, AdvertListener* listener);
    void log(int type, const std::string& message) const;

    std::filesystem::path m_localPath;
    std::string m_appName;
    std::string m_appDesc;
    bool m_ifDebug;
    std::map<std::string, OptString> m_vendorList;
    PlacementMap m_placementList;
    std::unique_ptr<PlacementMap> m_bkplacementList;

    /// Tested before and again under the lock; owned by the process-wide holder in the source.
    static std::atomic<AdvertManager*> m_Instance;
    static std::mutex m_instanceMutex;
};

} // namespace Tarn::advertisement
