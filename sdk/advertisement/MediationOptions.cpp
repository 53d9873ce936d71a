/*
 * Reads the opt-in retry and cap settings, computes retry delays and counts shows per placement.
 * Session counts live in a process-wide table, day counts in the preference store beside the date
 * they belong to. A placement compares both counts with its caps before showing, and countShow
 * advances them together once an ad is shown.
 */
#include "sdk/advertisement/MediationOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "engine/Engine.h"
#include "engine/ProcessState.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/ConfigValues.h"

namespace Tarn::advertisement {

namespace {

std::map<std::string, int32_t>& sessionTable() {
    static std::map<std::string, int32_t> table;
    static std::once_flag once;
    // The hook is registered once, on first use, and empties the table on a process reset.
    std::call_once(once, [] { ghost::ProcessState::addResetHook("tarn.caps", [] { table.clear(); }); });
    return table;
}

std::string today() {
    const ghost::DateTime now = ghost::Engine::current().now();
    // Zero padding gives texts such as "2026-03-07"; dayShows compares them for equality, so the
    // format must stay the same between writing and reading.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year(), now.month(), now.day());
    return text;
}

std::optional<int32_t> readCap(const Json& caps, const char* key, std::vector<std::string>& problems) {
    const auto it = caps.find(key);
    if (it == caps.end()) return std::nullopt;
    // The range test comes first so that the conversions are exact. Values such as 3.5, "3" or -1
    // are reported and leave the cap off, while 0 is a real cap that refuses every show.
    if (!isInt32(*it) || it->get<int64_t>() < 0) {
        problems.push_back(std::string(PlacementOptions::CFG_CAPS) + "." + key +
                           " is not a whole number from 0, no cap");
        return std::nullopt;
    }
    return static_cast<int32_t>(it->get<int64_t>());
}

} // namespace

// Each key is judged separately, so a bad "retry" does not discard valid caps.
PlacementOptions PlacementOptions::read(const Json& place, std::vector<std::string>& problems) {
    PlacementOptions out;
    if (!place.is_object()) return out;
    if (const auto it = place.find(CFG_RETRY); it != place.end()) {
        if (it->is_boolean())
            out.retry = it->get<bool>();
        else
            problems.push_back(std::string(CFG_RETRY) + " is not true or false, no retry");
    }
    if (const auto it = place.find(CFG_CAPS); it != place.end()) {
        if (it->is_object()) {
            out.capSession = readCap(*it, CFG_CAP_SESSION, problems);
            out.capDay = readCap(*it, CFG_CAP_DAY, problems);
        } else {
            problems.push_back(std::string(CFG_CAPS) + " is not an object, no cap");
        }
    }
    return out;
}

bool MediationOptions::globalFlag(const char* key) {
    const auto& config = TARNManager::m_gbcfgJson;
    if (!config || !config->is_object()) return false;
    const auto it = config->find(key);
    return it != config->end() && it->is_boolean() && it->get<bool>();
}

bool MediationOptions::reportAdRevenue() {
    return globalFlag(CFG_REPORT_AD_REVENUE);
}

double MediationOptions::retryDelay(int32_t failures, double jitter01) {
    // Three failures with jitter 0.5 give 8 * 0.9 = 7.2 seconds. Nine failures are held at
    // exponent 6, so the delay lies between 51.2 and 64 seconds.
    const int32_t exponent = std::clamp(failures, 0, RETRY_MAX_EXPONENT);
    const double jitter = std::clamp(jitter01, 0.0, 1.0);
    return std::ldexp(1.0, exponent) * (1.0 - RETRY_JITTER * jitter);
}

int32_t MediationOptions::sessionShows(const std::string& placement) {
    const auto& table = sessionTable();
    const auto it = table.find(placement);
    return it == table.end() ? 0 : it->second;
}

int32_t MediationOptions::dayShows(const std::string& placement) {
    const OptString day = TARNUtil::getPreferenceString(PREF_CAP_DAY + placement);
    // A count from another date reads as 0; it is left in the store until countShow replaces it.
    if (!day || *day != today()) return 0;
    return std::max(0, TARNUtil::getPreferenceInt(PREF_CAP_DAY_SHOWS + placement));
}

void MediationOptions::countShow(const std::string& placement) {
    ++sessionTable()[placement];
    // Read before the date is written: with 5 shows stored for yesterday this gives 0 and 1 is
    // saved. Writing today's date first would make the old 5 count as today's.
    const int32_t shows = dayShows(placement);
    TARNUtil::setPreferenceString(PREF_CAP_DAY + placement, today());
    TARNUtil::setPreferenceInt(PREF_CAP_DAY_SHOWS + placement, shows + 1);
}

void MediationOptions::resetShows(const std::string& placement) {
    sessionTable().erase(placement);
    TARNUtil::delPreference(PREF_CAP_DAY + placement);
    TARNUtil::delPreference(PREF_CAP_DAY_SHOWS + placement);
}

} // namespace Tarn::advertisement
