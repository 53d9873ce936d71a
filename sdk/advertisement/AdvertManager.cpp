/*
 * Turns the ad configuration into running ad clients and a set of named placements, and hands
 * those placements to the rest of the game. getInstance creates the single manager and applies the
 * stored or packaged JSON; libInitByJConfig then handles vendors first, recording their ids and
 * starting clients once consent allows, and placements second, each filled with its controllers. A
 * later configuration moves the current placements to a backup instead of destroying them, and is
 * refused while a backup is already held. Configuration and placement lookups belong on the main
 * thread; only the instance pointer is atomic, with a mutex around creation and reset.
 */
#include "sdk/advertisement/AdvertManager.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/ProcessState.h"
#include "networks/admob/MobileAds.h"
#include "networks/topon/ATSDK.h"
#include "networks/unityads/Advertisement.h"
#include "sdk/ConfigLogText.h"
#include "sdk/Consent.h"
#include "sdk/MainThreadCheck.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/ConfigValues.h"

namespace Tarn::advertisement {

// Atomic so that Instance() can read it without taking the mutex. It only points at the object;
// ownedInstance() holds the ownership.
std::atomic<AdvertManager*> AdvertManager::m_Instance{nullptr};
std::mutex AdvertManager::m_instanceMutex;

namespace {

/// Owns the one manager; emptied only by the process reset of tests.
std::unique_ptr<AdvertManager>& ownedInstance() {
    // A function-local static is built on first use, so it does not depend on the order in which
    // other files' globals are initialised.
    static std::unique_ptr<AdvertManager> instance;
    return instance;
}

const char* boolText(bool value) {
    return value ? "True" : "False";
}

/// A string value, none when the key is absent; false when present with another type.
bool readOptString(const Json& object, const char* key, OptString& out) {
    // Cleared first, so a false return never leaves a value from an earlier read. A JSON null
    // counts as another type and returns false, unlike an absent key.
    out.reset();
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

} // namespace

// The error_code overloads make a file system failure a logged line instead of an exception: the
// manager is still built when the folder cannot be created.
AdvertManager::AdvertManager(const OptString& appName, const OptString& appDesc, bool ifDebug)
    : m_appName(appName.value_or(std::string())), m_appDesc(appDesc.value_or(std::string())),
      m_ifDebug(ifDebug) {
    m_localPath = ghost::Engine::current().app().persistentDataPath() / LOCALPATHNAME;
    std::error_code ec;
    if (!std::filesystem::exists(m_localPath, ec)) std::filesystem::create_directories(m_localPath, ec);
    if (ec) log(TARNUtil::LOG_TYPE_ERROR, "create local path failed " + ec.message());
}

AdvertManager::~AdvertManager() = default;

void AdvertManager::log(int type, const std::string& message) const {
    TARNUtil::TARNLog(type, TAG, message);
}

// The pointer is tested again under the lock, because another thread may have created the manager
// between the first test and the lock. ifDebug counts only in the call that creates it, while
// names given later replace the old ones. The configuration is applied on every call, so a second
// call moves existing placements to the backup, and a third leaves the placements as they are.
AdvertManager* AdvertManager::getInstance(const OptString& appName, const OptString& appDesc, bool ifDebug) {
    if (m_Instance.load() == nullptr) {
        std::lock_guard lock(m_instanceMutex);
        if (m_Instance.load() == nullptr) {
            ownedInstance().reset(new AdvertManager(appName, appDesc, ifDebug));
            // Published only after construction has finished, so a thread that reads the pointer
            // without the lock finds a complete object.
            m_Instance.store(ownedInstance().get());
            // Added once per created manager. The hook clears the pointer before destroying the
            // object, so Instance() does not hand out the address of a manager already gone.
            ghost::ProcessState::addResetHook("Tarn.advertisement", [] {
                std::lock_guard resetLock(m_instanceMutex);
                m_Instance.store(nullptr);
                ownedInstance().reset();
            });
        }
    }
    AdvertManager* manager = m_Instance.load();
    if (appName) manager->m_appName = *appName;
    if (appDesc) manager->m_appDesc = *appDesc;
    manager->applyStoredOrPackagedConfig();
    return manager;
}

// Never creates the manager; until getInstance has run, or after a reset, callers get null and
// must check for it.
AdvertManager* AdvertManager::Instance() {
    AdvertManager* manager = m_Instance.load();
    if (manager == nullptr) TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, "getInstance return null");
    return manager;
}

// A stored configuration wins, and an empty one counts as absent, so the packaged file is the
// fallback. Text that does not parse is not applied, and a broken stored configuration does not
// fall back to the packaged one.
void AdvertManager::applyStoredOrPackagedConfig() {
    OptString config = TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG);
    const char* source = "stored adconfig";
    if (TARNUtil::isNullorEmptyString(config)) {
        log(TARNUtil::LOG_TYPE_DEBUG, "getPreferenceString from Resources");
        source = "adcfg.json";
        config = TARNUtil::getStringFromStreamingAssets(source);
        if (TARNUtil::isNullorEmptyString(config)) {
            log(TARNUtil::LOG_TYPE_ERROR, "Init config can not find config");
            return;
        }
    }
    log(TARNUtil::LOG_TYPE_DEBUG, "Init config by " + configLogText(*config));
    const auto parsed = ghost::parseJson(*config, source);
    if (parsed) libInitByJConfig(*parsed);
}

// Returns true only when the placement list was reached and walked through. False does not mean
// nothing changed: vendors are handled first, so they may already be recorded and their clients
// requested when the placement part is refused.
bool AdvertManager::libInitByJConfig(const Json& config) {
    TARN_MAIN_THREAD_ONLY("AdvertManager.libInitByJConfig");
    if (config.is_null() || config.is_discarded()) {
        log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig param null");
        return false;
    }
    if (!config.is_object()) {
        log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig param is not a JSON object, nothing applied");
        return false;
    }
    const auto vendors = config.find(CFG_TAG_VENDORLIST);
    // A missing vendor list ends the whole call, while one of the wrong type costs only the
    // vendors and the placements are still read.
    if (vendors == config.end()) {
        log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig vendorlist null");
        return false;
    }
    if (!vendors->is_array()) {
        log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig vendorlist is not an array, no vendor started");
    } else {
        for (const auto& vendor : *vendors) {
            OptString name;
            OptString appId;
            bool notinit = false;
            // The first problem found is kept and the entry is dropped alone, so one bad vendor
            // does not stop the others. The name is read before the other keys so that the log
            // line can carry it.
            const char* problem = nullptr;
            if (!vendor.is_object())
                problem = "is not an object";
            else if (!readOptString(vendor, CFG_TAG_NAME, name))
                problem = "name is not a string";
            else if (!readOptString(vendor, CFG_TAG_APPID, appId))
                problem = "appid is not a string";
            else if (const auto it = vendor.find(CFG_TAG_NOTINIT); it != vendor.end()) {
                if (it->is_boolean())
                    notinit = it->get<bool>();
                else
                    problem = "notinit is not a boolean";
            }
            if (problem != nullptr) {
                log(TARNUtil::LOG_TYPE_ERROR,
                    "libInitByJConfig vendor " + name.value_or(std::string()) + " skipped: " + problem);
                // The broken entry stands in for an earlier one of that name, whose units it refuses.
                if (name) m_vendorList.erase(*name);
                continue;
            }
            initVendorByAppID(name, appId, notinit);
        }
    }

    const auto places = config.find(CFG_TAG_PLACEMENTLIST);
    if (places == config.end()) {
        log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig placelist null");
        return false;
    }
    if (!places->is_array()) {
        log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig placelist is not an array, placements unchanged");
        return false;
    }
    // One earlier generation at most is kept. With placements both in use and in the backup the
    // new list is refused, because making room would destroy placements that may still have an ad
    // on screen.
    if (!m_placementList.empty()) {
        if (m_bkplacementList != nullptr) {
            log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig placelist and bk placelist all not null");
            return false;
        }
        // Moving the map moves only the owning pointers, so the placements keep their addresses
        // and pointers given out by getPlacement stay valid.
        m_bkplacementList = std::make_unique<PlacementMap>(std::move(m_placementList));
        // A moved-from map is valid but its content is unspecified, so a fresh one is assigned
        // before new places are added.
        m_placementList = PlacementMap();
        // The backup's controllers still take the close of an ad they have on screen; after
        // that they leave networks that name units in their notices, which would otherwise
        // reach the old and the new controllers of a unit alike and count every event twice.
        for (auto& [name, placement] : *m_bkplacementList)
            placement->retire();
    }
    // Each place is judged alone, so a true result can go with some places skipped and logged.
    for (const auto& place : *places)
        applyPlace(place);
    return true;
}

// A name listed twice is merged: the second entry gets the existing placement, its type, play
// model, launch time, show flag and options are ignored, and only its ad list is added to the
// controllers already there.
void AdvertManager::applyPlace(const Json& place) {
    OptString name;
    if (!place.is_object() || !readOptString(place, CFG_TAG_NAME, name)) {
        log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig place skipped: not an object with a text name");
        return;
    }
    if (TARNUtil::isNullorEmptyString(name)) {
        createPlacement(ADTYPE_SPLASH, name, 0, 0, false); // writes the line for a nameless place
        return;
    }
    OptString type;
    OptString model;
    // The type and play model are optional, so a value that is not a string is treated as absent
    // and gives Splash and priority order. The launch time and show flag have no default: without
    // them the place is skipped.
    if (!readOptString(place, CFG_TAG_TYPE, type)) type.reset();
    if (!readOptString(place, CFG_TAG_PLACEMENTPLAYMODEL, model)) model.reset();
    int32_t launchTime = 0;
    if (!readInt32(place, CFG_TAG_PLACEMENTLAUNCHTIME, launchTime)) {
        log(TARNUtil::LOG_TYPE_ERROR,
            "libInitByJConfig place " + *name + " skipped: launchTime missing or not an integer");
        return;
    }
    const auto show = place.find(CFG_TAG_PLACEMENTIFSHOW);
    if (show == place.end() || !show->is_boolean()) {
        log(TARNUtil::LOG_TYPE_ERROR,
            "libInitByJConfig place " + *name + " skipped: show missing or not a boolean");
        return;
    }

    // Must be worked out before createPlacement, which inserts the name and would make each place
    // look like a repeat.
    const bool first = m_placementList.find(*name) == m_placementList.end();
    AdvertPlacement* placement = createPlacement(getPlaceTypeByConfig(type), name,
                                                 getPlayModelByConfig(model), launchTime, show->get<bool>());
    if (placement == nullptr) return;
    if (first) {
        // The opt-in keys (retry, caps): absent, nothing is read and nothing is written.
        std::vector<std::string> problems;
        // Problems with the options are only logged; the placement stays and still gets its
        // controllers.
        placement->setOptions(PlacementOptions::read(place, problems));
        for (const auto& problem : problems)
            log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig place " + *name + " " + problem);
    }
    const auto adList = place.find(CFG_TAG_ADLIST);
    if (adList == place.end()) {
        log(TARNUtil::LOG_TYPE_ERROR, "libInitByJConfig place " + *name + " without adlist ");
        return;
    }
    if (!adList->is_array()) {
        log(TARNUtil::LOG_TYPE_ERROR,
            "libInitByJConfig place " + *name + " adlist is not an array, no controller");
        return;
    }
    // An entry that is not an object passes the source check and goes to the placement with no
    // source. Only an object whose source has the wrong type is dropped here.
    for (const auto& entry : *adList) {
        OptString source;
        if (entry.is_object() && !readOptString(entry, CFG_TAG_ADSOURCE, source)) {
            log(TARNUtil::LOG_TYPE_ERROR,
                "libInitByJConfig place " + *name + " entry skipped: source is not a string");
            continue;
        }
        placement->addAdvertController(entry, source);
    }
}

// Names are compared exactly, including case: "Banner" matches, while "banner" ends as Splash like
// any other unknown text.
int32_t AdvertManager::getPlaceTypeByConfig(const OptString& type) {
    if (!type) return ADTYPE_SPLASH;
    if (*type == "Banner") return ADTYPE_BANNER;
    if (*type == "Interstitial") return ADTYPE_INTERSTITIAL;
    if (*type == "RewardVideo") return ADTYPE_REWARDVIDEO;
    if (*type == "FullVideo") return ADTYPE_FULLVIDEO;
    return ADTYPE_SPLASH;
}

// Anything but the exact "Rotate" or "Random", a missing value included, means priority order.
int32_t AdvertManager::getPlayModelByConfig(const OptString& model) {
    if (!model) return AdvertPlacement::SHOWTYPE_PRIORITY;
    if (*model == "Rotate") return AdvertPlacement::SHOWTYPE_ROTATE;
    if (*model == "Random") return AdvertPlacement::SHOWTYPE_RANDOM;
    return AdvertPlacement::SHOWTYPE_PRIORITY;
}

std::string AdvertManager::getAdTtypeString(int32_t adtype) {
    switch (adtype) {
    case ADTYPE_SPLASH:
        return "Splash";
    case ADTYPE_BANNER:
        return "Banner";
    case ADTYPE_INTERSTITIAL:
        return "Interstitial";
    case ADTYPE_REWARDVIDEO:
        return "RewardVideo";
    case ADTYPE_FULLVIDEO:
        return "FullVideo";
    default:
        return "UnknowType";
    }
}

// Starts the vendor's client unless notinit is set, then records its id. The record is what
// getAppId reads, and it is made for notinit vendors and unknown names as well; an empty name, or
// a TopOn id without its key when a start is wanted, returns before it.
void AdvertManager::initVendorByAppID(const OptString& source, const OptString& appId, bool notinit) {
    const bool isTopOn = source && *source == ADSOURCE_TOPON;
    // Masked under any spelling of the name: a misspelt vendor still carries the real key.
    const std::string shownId = source && isTopOnName(*source) ? maskTopOnAppId(appId.value_or(std::string()))
                                                               : appId.value_or(std::string());
    log(TARNUtil::LOG_TYPE_DEBUG, "initVendor source " + source.value_or(std::string()) + " appId " +
                                      shownId + " notinit " + boolText(notinit));
    if (TARNUtil::isNullorEmptyString(source)) {
        log(TARNUtil::LOG_TYPE_ERROR, "initVendor error source");
        return;
    }
    if (!notinit) {
        if (isTopOn) {
            // The configured text "ID|KEY" is split at the bar, since the client's start needs the
            // two parts separately. With notinit set this check does not run and the text is
            // recorded as given.
            const TopOnAppId parts = TopOnAppId::split(appId.value_or(std::string()));
            if (!parts.hasKey) {
                // Without both parts the client cannot start; a record, also one left by an earlier
                // configuration, would accept its units.
                log(TARNUtil::LOG_TYPE_ERROR,
                    "initVendor TopOn appid needs app id and app key joined by |, skipped");
                m_vendorList.erase(*source);
                return;
            }
            // A client starts once the player's consent allows ad requests (at once when none is asked).
            Consent::whenAdsMayRequest(*source, [id = parts.id, key = parts.key, debug = m_ifDebug] {
                const std::string channel = TARNManager::channel().value_or(std::string());
                // Channel and log level are set before initSDK, so they are already in place when
                // the client starts up.
                ghost::topon::ATSDK::setChannel(channel);
                ghost::topon::ATSDK::setLogDebug(debug);
                ghost::topon::ATSDK::initSDK(id, key);
                TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG,
                                  "initVendor init TopOn channel " + channel + " appid " + id + " appkey " +
                                      maskSecret(key) + " ifdebug " + boolText(debug));
            });
        } else if (*source == ADSOURCE_UNITY) {
            Consent::whenAdsMayRequest(*source, [gameId = appId.value_or(std::string()), debug = m_ifDebug] {
                ghost::unityads::Advertisement::initialize(gameId, debug);
            });
        } else if (*source == ADSOURCE_ADMOB) {
            // No id is passed at this start; the configured one is only recorded below.
            Consent::whenAdsMayRequest(*source, [] {
                // The client completes start-up on its own thread; the line is written on the main one.
                ghost::admob::MobileAds::initialize([](const ghost::admob::InitializationStatus& status) {
                    // The status is turned into text here, on the client's thread, because the
                    // reference belongs to the callback and must not be used by the posted task
                    // later.
                    std::string text = status.toString();
                    // Start-up can complete after the engine has gone; the line is then dropped,
                    // as there is no main thread to post to.
                    if (auto* engine = ghost::Engine::currentOrNull())
                        engine->post([text = std::move(text)] {
                            TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG,
                                              "initVendor init admob status " + text);
                        });
                });
            });
        } else {
            log(TARNUtil::LOG_TYPE_ERROR, "initVendor unknow adname " + *source);
        }
    }
    // Recorded without waiting for consent or for the client's start, so an entry here does not
    // mean the client is running. A later id for the same name replaces the earlier one, and a
    // missing id is stored as none.
    m_vendorList[*source] = appId;
}

// Takes the id from a two-level map, vendor name and then ADAPPID, and passes notinit as true, so
// this path records the id but starts no client.
void AdvertManager::initVendor(const OptString& source, const VendorParam& param) {
    if (TARNUtil::isNullorEmptyString(source)) {
        log(TARNUtil::LOG_TYPE_ERROR, "initVendor error source " + source.value_or(std::string()));
        return;
    }
    const auto vendor = param.find(*source);
    if (vendor != param.end()) {
        const auto appId = vendor->second.find(ADAPPID);
        if (appId != vendor->second.end()) {
            initVendorByAppID(source, appId->second, true);
            return;
        }
    }
    log(TARNUtil::LOG_TYPE_ERROR, "initVendor param error source " + *source);
}

// Returns the existing placement when the name is taken and ignores the other arguments: asking
// for "x" as a banner and later as an interstitial gives the banner both times. The manager keeps
// ownership of the result.
AdvertPlacement* AdvertManager::createPlacement(int32_t type, const OptString& position, int32_t showType,
                                                int32_t validLaunchTimes, bool ifShow) {
    TARN_MAIN_THREAD_ONLY("AdvertManager.createPlacement");
    if (TARNUtil::isNullorEmptyString(position)) {
        log(TARNUtil::LOG_TYPE_ERROR, "createPlacement param error ");
        return nullptr;
    }
    // Indexing inserts an empty slot for a new name, so a null slot means the placement still has
    // to be built.
    auto& slot = m_placementList[*position];
    if (!slot)
        slot =
            std::make_unique<AdvertPlacement>(type, *position, showType, validLaunchTimes, ifShow, m_ifDebug);
    return slot.get();
}

// Looks the name up without inserting it, so an unknown name gives null and leaves the map
// unchanged. Placements moved to the backup are not found here.
AdvertPlacement* AdvertManager::getPlacement(const OptString& position) {
    TARN_MAIN_THREAD_ONLY("AdvertManager.getPlacement");
    if (TARNUtil::isNullorEmptyString(position)) {
        log(TARNUtil::LOG_TYPE_ERROR, "createPlacement param error ");
        return nullptr;
    }
    const auto it = m_placementList.find(*position);
    return it == m_placementList.end() ? nullptr : it->second.get();
}

// None can mean no source was given, the vendor is not recorded, or it is recorded without an id.
OptString AdvertManager::getAppId(const OptString& source) const {
    if (!source) return std::nullopt;
    const auto it = m_vendorList.find(*source);
    return it == m_vendorList.end() ? std::nullopt : it->second;
}

int32_t AdvertManager::MinValidLaunchtime() const {
    // -1 marks that no placement has been seen yet, and is also the result when there are none.
    // With launch times 3, 0 and 5 the minimum goes to 3, then 0, and stays 0.
    int32_t minimum = -1;
    for (const auto& [name, placement] : m_placementList)
        if (minimum < 0 || placement->ValidLaunchTime() < minimum) minimum = placement->ValidLaunchTime();
    return minimum;
}

// Keeps the order in which permissions were first added and drops repeats, so several sources can
// fill the same list.
void AdvertManager::addNeededPermission(std::vector<std::string>& permissionList,
                                        const std::string& permission) {
    if (std::find(permissionList.begin(), permissionList.end(), permission) == permissionList.end())
        permissionList.push_back(permission);
}

void AdvertManager::getNeededPermissionByAdSource(const OptString& source,
                                                  std::vector<std::string>& permissionList) {
    // While no placement is valid yet, no permission is asked for: with a minimum of 3, run 2
    // returns here and run 3 goes on. With no placements the minimum is -1, which a run count does
    // not fall below.
    if (TARNUtil::AppRunCount() < MinValidLaunchtime()) {
        log(TARNUtil::LOG_TYPE_DEBUG,
            "getNeededPermissionByAdSource launchtime lower then min valid launch time");
        return;
    }
    if (source && (*source == ADSOURCE_VIVO || *source == ADSOURCE_GDT || *source == ADSOURCE_TT)) {
        addNeededPermission(permissionList, PERMISSION_READ_PHONE_STATE);
        addNeededPermission(permissionList, PERMISSION_WRITE_EXTERNAL_STORAGE);
    }
}

// The coroutine copies its parameters, but the two texts and the listener only as pointers. The
// callers here pass constants and literals for the texts; the listener must stay alive until
// loadAndShow has been given it.
ghost::Task AdvertManager::startupPlacementTask(const char* position, const char* missingLine,
                                                ghost::ObjectRef gameObject, AdvertListener* listener) {
    AdvertManager* manager = Instance();
    AdvertPlacement* placement = manager != nullptr ? manager->getPlacement(std::string(position)) : nullptr;
    if (placement == nullptr) {
        TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, missingLine);
        co_return;
    }
    placement->loadAndShow(gameObject, listener);
    // Yields a single frame after the request and then ends, so the task's end says nothing about
    // whether an ad was loaded or shown.
    co_await ghost::NextFrame{};
}

// Not a coroutine itself: it returns the shared task with the splash position and its own error
// line filled in.
ghost::Task AdvertManager::LoadAndShowSplash(ghost::ObjectRef gameObject, AdvertListener* listener) {
    return startupPlacementTask(ADPOSITION_DEFSPLASH, "LoadAndShowSplash can not find placement",
                                std::move(gameObject), listener);
}

// Uses the setup banner position, the same one CloseSetupBanner closes, so the two work as a pair.
ghost::Task AdvertManager::LoadSetupBanner(ghost::ObjectRef gameObject, AdvertListener* listener) {
    return startupPlacementTask(ADPOSITION_DEFSETUPBANNER, "LoadBanner can not find placement",
                                std::move(gameObject), listener);
}

ghost::Task AdvertManager::LoadSetupInterstitial(ghost::ObjectRef gameObject, AdvertListener* listener) {
    return startupPlacementTask(ADPOSITION_DEFSETUPRETINTERSTITIAL,
                                "LoadSetupInterstitial can not find placement", std::move(gameObject),
                                listener);
}

// False means either that the placement is missing, which is logged here, or that its own close
// returned false.
bool AdvertManager::closeSplash() {
    TARN_MAIN_THREAD_ONLY("AdvertManager.closeSplash");
    AdvertPlacement* placement = getPlacement(std::string(ADPOSITION_DEFSPLASH));
    if (placement == nullptr) {
        log(TARNUtil::LOG_TYPE_ERROR, "closesplash can not find placement");
        return false;
    }
    return placement->close();
}

// Looks the placement up again by name, so after a new configuration it acts on the new placement
// and not on one moved to the backup.
bool AdvertManager::CloseSetupBanner() {
    TARN_MAIN_THREAD_ONLY("AdvertManager.CloseSetupBanner");
    AdvertPlacement* placement = getPlacement(std::string(ADPOSITION_DEFSETUPBANNER));
    if (placement == nullptr) {
        log(TARNUtil::LOG_TYPE_ERROR, "LoadBanner can not find placement");
        return false;
    }
    return placement->close();
}

} // namespace Tarn::advertisement
