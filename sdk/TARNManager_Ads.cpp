/*
 * Passes the ad calls of the facade on to the placement found by name, and decides by level,
 * interval and cooling time when a paced ad may appear. An entry first checks that the ad manager
 * exists, then finds the placement and hands the work to it. The pacing limits come from the
 * global configuration through a map built once, the interval countdown is kept in the preferences
 * and the show times in m_advertCoolingTimeTable. showOrLoadAdvertmentByParam ties these together,
 * and it must ask ifAdvertShowCooled before setAdvertShowCoolingTime, which updates only entries
 * that the check created.
 */
#include <limits>
#include <utility>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "sdk/ConfigCheck.h"
#include "sdk/MainThreadCheck.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNManagerLog.h"
#include "sdk/TARNReport.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertPlacement.h"

namespace Tarn {

using advertisement::AdvertListener;
using advertisement::AdvertManager;
using advertisement::AdvertPlacement;

namespace {

const char* boolText(bool value) {
    return value ? "True" : "False";
}

/// The ad manager exists only after init; every facade entry checks it first so that an
/// early call costs one error line and no crash.
bool adManagerReady(const OptString& placement) {
    if (TARNManager::m_adManager != nullptr) return true;
    managerlog::error("advertment called before init, placement " + placement.value_or(""));
    return false;
}

// Uses m_adManager unchecked, so adManagerReady must have returned true first. An absent or empty
// name never reaches the manager. A non-null result therefore also proves that name holds a value,
// which isLoadAdvertment relies on when it dereferences it.
AdvertPlacement* findPlacement(const OptString& name) {
    AdvertPlacement* placement = nullptr;
    if (name && !name->empty()) placement = TARNManager::m_adManager->getPlacement(name);
    if (placement == nullptr) managerlog::debug("can not find placement name " + name.value_or(""));
    return placement;
}

// A listener passed by the caller wins; the owner's component is looked up only without one. The
// result is null when owner no longer leads to an object.
AdvertListener* resolveListener(AdvertListener* listener, const ghost::ObjectRef& owner) {
    if (listener != nullptr) return listener;
    if (auto* object = owner.get()) return object->getComponent<AdvertListener>();
    return nullptr;
}

// The same text as the configuration key of the level interval, but used in the preferences, where
// the value is the running countdown and not the configured limit.
std::string intervalCounterKey(const std::string& placement) {
    return TARNManager::ADVERTPARAM_PREFIX + "_" + placement + "_" + TARNManager::ADVERTPARAM_LI_SUFFIX;
}

} // namespace

bool TARNManager::isLoadAdvertment(const OptString& placementname) {
    TARN_MAIN_THREAD_ONLY("TARNManager.isLoadAdvertment");
    if (!adManagerReady(placementname)) return false;
    auto* placement = findPlacement(placementname);
    if (placement == nullptr) return false;
    const bool loaded = placement->isLoaded();
    managerlog::debug("isLoadAdvertment placement " + *placementname + " return " + boolText(loaded));
    return loaded;
}

bool TARNManager::loadAdvertment(const OptString& placementname, const ghost::ObjectRef& owner,
                                 AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("TARNManager.loadAdvertment");
    listener = resolveListener(listener, owner);
    if (!adManagerReady(placementname)) return false;
    auto* placement = findPlacement(placementname);
    if (placement == nullptr) return false;
    return placement->internalLoad(owner, listener, false);
}

bool TARNManager::showAdvertment(const OptString& placementname, const ghost::ObjectRef& owner,
                                 AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("TARNManager.showAdvertment");
    listener = resolveListener(listener, owner);
    if (!adManagerReady(placementname)) return false;
    auto* placement = findPlacement(placementname);
    if (placement == nullptr) return false;
    return placement->show(owner, listener);
}

bool TARNManager::closeAdvertment(const OptString& placementname) {
    TARN_MAIN_THREAD_ONLY("TARNManager.closeAdvertment");
    if (!adManagerReady(placementname)) return false;
    auto* placement = findPlacement(placementname);
    return placement != nullptr && placement->close();
}

bool TARNManager::hideAdvertment(const OptString& placementname) {
    TARN_MAIN_THREAD_ONLY("TARNManager.hideAdvertment");
    if (!adManagerReady(placementname)) return false;
    auto* placement = findPlacement(placementname);
    if (placement == nullptr) return false;
    if (placement->Type() == AdvertManager::ADTYPE_BANNER) return placement->hide();
    managerlog::debug("hide placement Type " + std::to_string(placement->Type()));
    return false;
}

bool TARNManager::showOrLoadAdvertment(const OptString& placement, const ghost::ObjectRef& owner,
                                       AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("TARNManager.showOrLoadAdvertment");
    if (!adManagerReady(placement)) return false;
    const std::string name = placement.value_or("");
    // The event is reported before the attempt, so "_show" records that a loaded ad was found, not
    // that it was shown. In the load branch the result is false even when the load starts, and a
    // later call has to show the ad.
    if (isLoadAdvertment(placement)) {
        TARNReport::reportEvent("ADSHOW_" + name + "_show");
        return showAdvertment(placement, owner, listener);
    }
    TARNReport::reportEvent("ADSHOW_" + name + "_load");
    loadAdvertment(placement, owner, listener);
    return false;
}

bool TARNManager::loadAdvertmentIfNot(const OptString& placement, const ghost::ObjectRef& owner,
                                      AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("TARNManager.loadAdvertmentIfNot");
    if (!adManagerReady(placement)) return false;
    if (isLoadAdvertment(placement)) return true;
    loadAdvertment(placement, owner, listener);
    return false;
}

void TARNManager::readAdvertParam() {
    if (m_advertParam) return;
    registerResetHook();
    // Set before the configuration is looked at: without one the map stays empty, and later calls
    // return at once for as long as it exists.
    m_advertParam.emplace();
    if (!m_gbcfgJson || !m_gbcfgJson->is_object()) return;
    for (const auto& [key, value] : m_gbcfgJson->items()) {
        // rfind with position 0 can match only at the start of the key, so this is a prefix test.
        // A value that is no string is stored as its JSON text, the number 5 as "5", so that
        // getAdvertIntParam parses one form only.
        if (key.rfind(ADVERTPARAM_PREFIX, 0) != 0) continue;
        (*m_advertParam)[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
}

// An absent key gives 0 silently, an unreadable value gives 0 with an error line. For the pacing,
// 0 means no wait: no cooling time, and no calls skipped between shows.
int32_t TARNManager::getAdvertIntParam(const std::string& paramName) {
    readAdvertParam();
    const auto it = m_advertParam->find(paramName);
    if (it == m_advertParam->end()) return 0;
    if (auto value = ConfigCheck::pacingValue(it->second)) return *value;
    managerlog::error("advert param " + paramName + " is not a decimal integer: " + it->second + ", using 0");
    return 0;
}

int32_t TARNManager::getAdvertParamLowestLevel(const std::string& placement) {
    return getAdvertIntParam(ADVERTPARAM_PREFIX + "_" + placement + "_" + ADVERTPARAM_LL_SUFFIX);
}

int32_t TARNManager::getAdvertParamLevelInterval(const std::string& placement) {
    return getAdvertIntParam(ADVERTPARAM_PREFIX + "_" + placement + "_" + ADVERTPARAM_LI_SUFFIX);
}

int32_t TARNManager::getAdvertParamLevelCoolingTime(const std::string& placement) {
    return getAdvertIntParam(ADVERTPARAM_PREFIX + "_" + placement + "_" + ADVERTPARAM_LCT_SUFFIX);
}

bool TARNManager::ifAdvertShowCooled(const std::string& placement) {
    const int32_t coolingTime = getAdvertParamLevelCoolingTime(placement);
    if (coolingTime <= 0) {
        managerlog::debug("ifAdvertShowCooled not set return true " + placement);
        return true;
    }
    registerResetHook();
    if (!m_advertCoolingTimeTable) m_advertCoolingTimeTable.emplace();
    const auto it = m_advertCoolingTimeTable->find(placement);
    // The first check enters the placement with 0, and setAdvertShowCoolingTime later finds that
    // entry and fills in the time. A placement without a cooling time returned above and gets no
    // entry.
    if (it == m_advertCoolingTimeTable->end()) {
        managerlog::debug("ifAdvertShowCooled first check return true " + placement);
        (*m_advertCoolingTimeTable)[placement] = 0;
        return true;
    }
    const int64_t elapsedTicks = ghost::Engine::current().nowTicks() - it->second;
    // The division drops the fraction: with a cooling time of 30, a span of 30.9 seconds counts as
    // 30 and still waits, while 31 seconds pass.
    const int64_t elapsed = elapsedTicks / ghost::DateTime::TICKS_PER_SECOND;
    // The ticks are tested and not the seconds, because a step back of less than one second would
    // be cut to 0 seconds and look like no time passed.
    if (elapsedTicks < 0) {
        // The wall clock was set back since the show: a negative span is no time to wait out.
        managerlog::debug("ifAdvertShowCooled local clock went back " + std::to_string(-elapsed) +
                          " seconds, cooled " + placement);
        return true;
    }
    managerlog::debug("ifAdvertShowCooled elapse " + std::to_string(elapsed) + " seconds coolingtime " +
                      std::to_string(coolingTime));
    return elapsed > coolingTime;
}

void TARNManager::setAdvertShowCoolingTime(const std::string& placement) {
    registerResetHook();
    if (!m_advertCoolingTimeTable) m_advertCoolingTimeTable.emplace();
    const auto it = m_advertCoolingTimeTable->find(placement);
    if (it == m_advertCoolingTimeTable->end()) return;
    const int64_t now = ghost::Engine::current().nowTicks();
    managerlog::debug("setAdvertShowCoolingTime " + std::to_string(now) + " placement " + placement);
    it->second = now;
}

// Erasing the entry, rather than setting it to 0, sends the next ifAdvertShowCooled down its
// first-check path.
void TARNManager::resetAdvertPacing(const std::string& placement) {
    TARNUtil::delPreference(intervalCounterKey(placement));
    if (m_advertCoolingTimeTable) m_advertCoolingTimeTable->erase(placement);
}

// Each call at or above the lowest level takes one off the stored counter, and an attempt is made
// once the result is 0 or less. After a show with interval 3 the counter is 3: the next two calls
// store 2 and 1 and return, and the third reaches 0 and tries. With interval 0 every such call
// tries.
bool TARNManager::showOrLoadAdvertmentByParam(const OptString& placement, const ghost::ObjectRef& owner,
                                              int32_t level) {
    TARN_MAIN_THREAD_ONLY("TARNManager.showOrLoadAdvertmentByParam");
    if (!adManagerReady(placement)) return false;
    const std::string name = placement.value_or("");
    const int32_t lowest = getAdvertParamLowestLevel(name);
    const int32_t interval = getAdvertParamLevelInterval(name);
    if (level < 0) level = m_levelNum;
    managerlog::debug("showOrLoadAdvertmentByParam advert param lowerlevel " + std::to_string(lowest) +
                      " levelinterval " + std::to_string(interval) + " level " + std::to_string(level) +
                      " placement " + name);
    // Returns before the counter is touched, so levels below the limit do not use up the interval.
    if (level < lowest) return false;

    const std::string counterKey = intervalCounterKey(name);
    const int32_t counter = TARNUtil::getPreferenceInt(counterKey);
    // A counter that was never reset keeps falling while the ad is never ready; stop at the
    // lowest value rather than wrap around to a huge positive skip count.
    const int32_t c = counter == std::numeric_limits<int32_t>::min() ? counter : counter - 1;
    managerlog::debug("showOrLoadAdvertmentByParam interval is " + std::to_string(c));
    if (c > 0) {
        TARNUtil::setPreferenceInt(counterKey, c);
        return false;
    }
    // Storing 1 makes the next call arrive at 0, so it asks for the cooling time again without
    // skipping further levels.
    if (!ifAdvertShowCooled(name)) {
        TARNUtil::setPreferenceInt(counterKey, 1);
        return false;
    }
    // No ad was shown, so the counter stays at 0 or below and the next call tries again; by then
    // the load asked for here may have finished.
    if (!showOrLoadAdvertment(placement, owner, nullptr)) {
        TARNUtil::setPreferenceInt(counterKey, c);
        return false;
    }
    // Only a real show starts the cooling time and a new interval.
    setAdvertShowCoolingTime(name);
    TARNUtil::setPreferenceInt(counterKey, interval);
    return true;
}

// Pieces after a second bar are ignored: "levelend_it|5|x" sets placement to "levelend_it" and
// returns 5. Without a bar, placement receives the whole text and the result is 0, as it is for an
// unreadable number. placement must not be the same string as param, since it is overwritten
// before the number is cut out.
int32_t TARNManager::parseAdvertParam(const std::string& param, std::string& placement) {
    const size_t bar = param.find('|');
    placement = param.substr(0, bar);
    if (bar == std::string::npos) {
        managerlog::error("parseAdvertParam without number " + param);
        return 0;
    }
    const size_t next = param.find('|', bar + 1);
    const std::string piece =
        param.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
    if (auto value = ConfigCheck::pacingValue(piece)) return *value;
    managerlog::error("parseAdvertParam without number " + param);
    return 0;
}

OptString TARNManager::getPlacementByCallbackParam(const OptString& param) {
    if (!param) return std::nullopt;
    // Without a bar find returns npos, and substr then copies the whole text. A text that starts
    // with a bar gives an empty name, not an absent one.
    return param->substr(0, param->find('|'));
}

} // namespace Tarn
