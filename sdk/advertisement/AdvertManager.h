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
    static constexpr const char* TAG = "AdvertManager";
    static constexpr const char* LOCALPATHNAME = "Tarn/";
    static constexpr const char* PERMISSION_INTERNET = "android.permission.INTERNET";
    static constexpr const char* PERMISSION_READ_PHONE_STATE = "android.permission.READ_PHONE_STATE";
    static constexpr const char* PERMISSION_READ_EXTERNAL_STORAGE =
        "android.permission.READ_EXTERNAL_STORAGE";
    static constexpr const char* PERMISSION_WRITE_EXTERNAL_STORAGE =
        "android.permission.WRITE_EXTERNAL_STORAGE";
    static constexpr int32_t ADTYPE_SPLASH = 1;
    static constexpr int32_t ADTYPE_BANNER = 2;
    static constexpr int32_t ADTYPE_INTERSTITIAL = 3;
    static constexpr int32_t ADTYPE_REWARDVIDEO = 5;
    static constexpr int32_t ADTYPE_FULLVIDEO = 6;
    static constexpr const char* ADSOURCE_VIVO = "vivo";
    static constexpr const char* ADSOURCE_GDT = "GDT";
    static constexpr const char* ADSOURCE_TT = "TT";
    static constexpr const char* ADSOURCE_ADMOB = "Admob";
    static constexpr const char* ADSOURCE_UNITY = "Unity";
    static constexpr const char* ADSOURCE_TOPON = "TopOn";
    static constexpr const char* ADAPPID = "appid";
    static constexpr const char* ADPOSITION_DEFSPLASH = "splash_position";
    static constexpr int32_t ADLAUNCHTIME_DEFSPLASH = 1;
    static constexpr const char* ADPOSITION_DEFSETUPBANNER = "setupbanner_position";
    static constexpr int32_t ADLAUNCHTIME_DEFSETUPBANNER = 1;
    static constexpr const char* ADPOSITION_DEFSETUPRETINTERSTITIAL = "setupinterstitial_position";
    static constexpr int32_t ADLAUNCHTIME_DEFSETUPRETINTERSTITIAL = 1;
    static constexpr const char* CFG_TAG_VENDORLIST = "vendorList";
    static constexpr const char* CFG_TAG_APPID = "appid";
    static constexpr const char* CFG_TAG_NAME = "name";
    static constexpr const char* CFG_TAG_TYPE = "type";
    static constexpr const char* CFG_TAG_NOTINIT = "notinit";
    static constexpr const char* CFG_TAG_PLACEMENTLIST = "placeList";
    static constexpr const char* CFG_TAG_PLACEMENTPLAYMODEL = "playModel";
    static constexpr const char* CFG_TAG_PLACEMENTLAUNCHTIME = "launchTime";
    static constexpr const char* CFG_TAG_PLACEMENTIFSHOW = "show";
    static constexpr const char* CFG_TAG_ADLIST = "adList";
    static constexpr const char* CFG_TAG_ADSOURCE = "source";

    using PlacementMap = std::map<std::string, std::unique_ptr<AdvertPlacement>>;
    using VendorParam = std::map<std::string, std::map<std::string, std::string>>;

    /// Creates the manager on first use, then sets the name and description when given and
    /// applies the stored ("adconfig") or the packaged ("adcfg.json") configuration.
    static AdvertManager* getInstance(const OptString& appName, const OptString& appDesc, bool ifDebug);
    /// The manager, or null (with an error line) before getInstance.
    static AdvertManager* Instance();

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
    virtual AdvertPlacement* getPlacement(const OptString& position);
    /// The recorded "appid" of a vendor; none when the vendor is not recorded or had none.
    virtual OptString getAppId(const OptString& source) const;
    virtual const std::string& AppName() const { return m_appName; }
    virtual const std::string& AppDesc() const { return m_appDesc; }
    static std::string getAdTtypeString(int32_t adtype);
    /// Extends permissionList in place with what the source's network needs.
    virtual void getNeededPermissionByAdSource(const OptString& source,
                                               std::vector<std::string>& permissionList);

    /// Start-up placements: each task looks its placement up and loads and shows it at its
    /// first step, and ends at the next.
    ghost::Task LoadAndShowSplash(ghost::ObjectRef gameObject, AdvertListener* listener);
    ghost::Task LoadSetupBanner(ghost::ObjectRef gameObject, AdvertListener* listener);
    ghost::Task LoadSetupInterstitial(ghost::ObjectRef gameObject, AdvertListener* listener);
    virtual bool closeSplash();
    virtual bool CloseSetupBanner();

    /// Downloads the advertising configuration for channel and applies it when it changed.
    ghost::Task updateRemoteConfig(std::string channel);

    bool ifDebug() const { return m_ifDebug; }
    const std::filesystem::path& localPath() const { return m_localPath; }
    bool hasBackupPlacements() const { return m_bkplacementList != nullptr; }

    /// What the mediation layer is doing now (AdvertManager_Overview.cpp): read only, main
    /// thread only; not ready before the manager exists. Writes no log line.
    static AdvertInspection inspect();
    const PlacementMap& placements() const { return m_placementList; }

    /// A studio's observer (AdvertManager_Observers.cpp): load failures, paid events and consent
    /// changes, on the main thread. Not owned; remove it before it is destroyed. Adding one
    /// twice is one entry. Usable before the manager exists.
    static void addObserver(AdvertObserver* observer);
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
