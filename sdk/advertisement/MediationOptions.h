#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/TarnTypes.h"

namespace Tarn::advertisement {

/// The opt-in settings of one placement, from its place object in adcfg.json. Each is off
/// when its key is absent, so a configuration without them behaves as it always did.
struct PlacementOptions {
    static constexpr const char* CFG_RETRY = "retry";
    static constexpr const char* CFG_CAPS = "caps";
    static constexpr const char* CFG_CAP_SESSION = "session";
    static constexpr const char* CFG_CAP_DAY = "day";

    /// "retry": true retries a failed load of each unit after 2^min(6, n) seconds, n the unit's
    /// failures in a row, shortened by a jitter of up to a fifth; a fill resets n.
    bool retry = false;
    /// "caps": {"session": N, "day": N}: at most N shows of the placement per launch and per
    /// local day [Limit: 0 to 2^31-1]; absent: no cap.
    std::optional<int32_t> capSession;
    std::optional<int32_t> capDay;

    bool any() const { return retry || capSession || capDay; }

    /// The options of a place object. A key with a bad value (a wrong type, a negative number)
    /// is left off and named in problems ("caps.session is not a whole number from 0");
    /// ghost config check refuses the same values.
    static PlacementOptions read(const Json& place, std::vector<std::string>& problems);
};

/// The mediation layer's opt-in settings of the global configuration (gbcfg.json) and the
/// retry and cap arithmetic. Each setting is off when its key is absent, so a configuration
/// without them behaves as before.
class MediationOptions {
public:
    /// "report_ad_revenue": true sends an "ad_revenue" analytics event for every paid event.
    static constexpr const char* CFG_REPORT_AD_REVENUE = "report_ad_revenue";
    static constexpr const char* EVENT_AD_REVENUE = "ad_revenue";

    /// The longest exponent of the retry delay: 2^6 = 64 seconds.
    static constexpr int32_t RETRY_MAX_EXPONENT = 6;
    /// The jitter takes up to this share off a retry delay.
    static constexpr double RETRY_JITTER = 0.2;
    /// Preference keys of the day cap: the day ("2026-12-25") and the shows counted on it.
    static constexpr const char* PREF_CAP_DAY = "cap_day_";
    static constexpr const char* PREF_CAP_DAY_SHOWS = "cap_day_shows_";

    static bool reportAdRevenue();
    /// A boolean key of the applied global configuration; false when absent or not a boolean.
    static bool globalFlag(const char* key);

    /// Seconds before the retry that follows the failures-th failure in a row (1 for the
    /// first): 2^min(6, failures) times (1 - 0.2 * jitter01), jitter01 in [0, 1].
    static double retryDelay(int32_t failures, double jitter01);

    /// Shows of a placement in this launch, kept across configurations (a process reset
    /// clears them).
    static int32_t sessionShows(const std::string& placement);
    /// Shows of a placement on today's local date, kept in the preference store.
    static int32_t dayShows(const std::string& placement);
    /// Counts one show of the placement in both.
    static void countShow(const std::string& placement);
    /// Forgets the placement's shows of this launch and of today (the debugger's reset).
    static void resetShows(const std::string& placement);
};

} // namespace Tarn::advertisement
