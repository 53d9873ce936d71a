/*
 * Builds the snapshot that inspect() returns by copying plain values out of the manager, its
 * placements and their controllers, the consent state and the pacing tables. Pacing and consent
 * come from process-wide state and are filled as soon as an engine exists; vendors and placements
 * follow only when the manager exists too. One reading of the engine's date is passed to the
 * expiry and cooling sums, so they agree within a snapshot. App keys are masked before they enter
 * it.
 */
#include <algorithm>

#include "engine/Engine.h"
#include "sdk/ConfigCheck.h"
#include "sdk/ConfigLogText.h"
#include "sdk/Consent.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement {

namespace {

const char* stateName(int32_t state) {
    switch (state) {
    case AdvertBaseController::STATE_LOADING:
        return "loading";
    case AdvertBaseController::STATE_LOADED:
        return "loaded";
    case AdvertBaseController::STATE_ERROR:
        return "error";
    default:
        return "idle";
    }
}

// Any value other than rotate and random reads as "Priority", the same fallback the
// configuration's "playModel" has.
const char* playModelName(int32_t showType) {
    if (showType == AdvertPlacement::SHOWTYPE_ROTATE) return "Rotate";
    if (showType == AdvertPlacement::SHOWTYPE_RANDOM) return "Random";
    return "Priority";
}

ControllerInspection inspectController(const AdvertBaseController& c, const ghost::DateTime& now) {
    ControllerInspection out;
    out.network = c.source();
    out.unitId = c.ID().value_or(std::string());
    out.state = stateName(c.state());
    const auto& counters = c.counters();
    out.loads = counters.loads;
    out.failures = counters.failures;
    out.shows = counters.shows;
    out.lastError = counters.lastError.value_or(std::string());
    out.lastFillSeconds = counters.lastFillSeconds;
    // The cache rule of Loaded(), read without its side effect of starting a reload.
    const bool expires = c.type() != AdvertManager::ADTYPE_SPLASH &&
                         c.type() != AdvertManager::ADTYPE_BANNER && c.validLoadSeconds() > 0;
    // With 3600 valid seconds and a load date 600 seconds ago this gives 3000. In any other state,
    // or for a type that never expires, the field keeps its default of -1.
    if (expires && c.state() == AdvertBaseController::STATE_LOADED)
        out.expirySecondsLeft = c.validLoadSeconds() - now.secondsSinceExact(c.loadDate());
    out.showsOfThisLoad = c.showTimes();
    out.showTimesLimit = c.validShowTimes();
    out.paidEvents = counters.paidEvents;
    out.revenueMicros = counters.revenueMicros;
    out.currency = counters.currency;
    return out;
}

/// A pacing value as the pacing code reads it, without collecting the parameters: the
/// collection happens once per run, and an inspection must not be the one to fix it early.
int32_t pacingParam(const std::string& key) {
    std::string text;
    // Once the parameters are collected only that table counts; before that the raw global
    // configuration is read. A key missing from the source in use gives 0.
    if (TARNManager::m_advertParam) {
        const auto it = TARNManager::m_advertParam->find(key);
        if (it == TARNManager::m_advertParam->end()) return 0;
        text = it->second;
    } else if (TARNManager::m_gbcfgJson && TARNManager::m_gbcfgJson->is_object()) {
        const auto it = TARNManager::m_gbcfgJson->find(key);
        if (it == TARNManager::m_gbcfgJson->end()) return 0;
        // A JSON number is turned into its text, 30 into "30", so both sources go through the same
        // parser below.
        text = it->is_string() ? it->get<std::string>() : it->dump();
    }
    return ConfigCheck::pacingValue(text).value_or(0);
}

PacingInspection inspectPacing(const std::string& placement, const ghost::DateTime& now) {
    const std::string head = TARNManager::ADVERTPARAM_PREFIX + "_" + placement + "_";
    PacingInspection out;
    out.placement = placement;
    out.lowestLevel = pacingParam(head + TARNManager::ADVERTPARAM_LL_SUFFIX);
    out.levelInterval = pacingParam(head + TARNManager::ADVERTPARAM_LI_SUFFIX);
    out.coolingSeconds = pacingParam(head + TARNManager::ADVERTPARAM_LCT_SUFFIX);
    // The counter is a stored preference under the same key as the level interval setting: one
    // name, two stores.
    out.intervalCounter = TARNUtil::getPreferenceInt(head + TARNManager::ADVERTPARAM_LI_SUFFIX);
    out.levelNum = TARNManager::m_levelNum;
    if (out.coolingSeconds > 0 && TARNManager::m_advertCoolingTimeTable) {
        const auto it = TARNManager::m_advertCoolingTimeTable->find(placement);
        if (it != TARNManager::m_advertCoolingTimeTable->end() && it->second > 0) {
            // A show is allowed once more than the cooling time has passed, in whole seconds.
            const int64_t elapsed = (now.ticks - it->second) / ghost::DateTime::TICKS_PER_SECOND;
            // With a cooling time of 30, 10 elapsed seconds leave 21, 30 leave 1 and 31 leave 0.
            // The added second matches the "more than" rule, and the lower bound keeps a
            // long-cooled placement at 0.
            out.coolingSecondsLeft = std::max<int64_t>(0, out.coolingSeconds + 1 - elapsed);
        }
    }
    return out;
}

ConsentInspection inspectConsent() {
    const ConsentState state = Consent::state();
    ConsentInspection out;
    out.required = Consent::required();
    out.personalisedAds = consentText(state.personalisedAds);
    out.analytics = consentText(state.analytics);
    out.childDirected = state.childDirected;
    out.personalisedAllowed = Consent::personalisedAdsAllowed();
    out.analyticsUploads = Consent::analyticsAllowed();
    out.waitingRequests = Consent::waitingRequests();
    return out;
}

} // namespace

std::string maskAppKey(const std::string& vendor, const std::string& appId) {
    // Only the first bar separates id from key: "abc|12345" becomes "abc|*****", and a later bar
    // is masked with the rest. The asterisks keep the key's length.
    const size_t bar = appId.find('|');
    if (bar == std::string::npos) return isTopOnName(vendor) ? std::string(appId.size(), '*') : appId;
    return appId.substr(0, bar + 1) + std::string(appId.size() - bar - 1, '*');
}

AdvertInspection AdvertManager::inspect() {
    AdvertInspection out;
    auto* engine = ghost::Engine::currentOrNull();
    // Without an engine there is no clock to measure against, so the result keeps its defaults.
    if (engine == nullptr) return out;
    const ghost::DateTime now = engine->now();
    out.pacing = inspectPacing(TARNManager::AD_LEVELEND_INTERTISITIAL, now);
    out.consent = inspectConsent();
    // The atomic is read directly because Instance() writes an error line when there is no
    // manager, and an inspection writes none. Pacing and consent are already filled at this point,
    // while ready stays false.
    const AdvertManager* manager = m_Instance.load();
    if (manager == nullptr) return out;
    out.ready = true;
    for (const auto& [name, appId] : manager->m_vendorList)
        out.vendors.push_back({name, maskAppKey(name, appId.value_or(std::string()))});
    for (const auto& [name, placement] : manager->m_placementList) {
        PlacementInspection p;
        p.name = name;
        p.type = getAdTtypeString(placement->Type());
        p.playModel = playModelName(placement->showType());
        p.launchTime = placement->ValidLaunchTime();
        p.enabled = placement->ifShow();
        p.lastIndex = placement->lastIndex();
        const PlacementOptions& options = placement->options();
        for (size_t i = 0; i < placement->controllerCount(); ++i) {
            p.controllers.push_back(inspectController(*placement->controller(i), now));
            p.revenueMicros += p.controllers.back().revenueMicros;
            // With retry off the controller keeps 0 failures and -1 seconds, which read as nothing
            // waiting.
            if (options.retry) {
                const auto retry = placement->retryState(i);
                p.controllers.back().retryFailures = retry.failures;
                // A negative time means no try is planned. A try planned for 12.5 at engine time
                // 10 gives 2.5; one already due gives 0 rather than a negative number, which would
                // read as none.
                if (retry.nextTryAt >= 0.0)
                    p.controllers.back().retryInSeconds =
                        std::max(0.0, retry.nextTryAt - engine->time().time);
            }
        }
        p.retry = options.retry;
        // One cap is enough to fill the counts; the cap that is not set shows as -1. A session cap
        // of 3 alone gives 3 and -1.
        if (options.capSession || options.capDay) {
            p.capSession = options.capSession.value_or(-1);
            p.capDay = options.capDay.value_or(-1);
            p.sessionShows = MediationOptions::sessionShows(name);
            p.dayShows = MediationOptions::dayShows(name);
            p.capHeld = placement->capHeld().value_or(std::string());
        }
        out.placements.push_back(std::move(p));
    }
    return out;
}

} // namespace Tarn::advertisement
