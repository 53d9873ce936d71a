#pragma once

#include <cstdint>
#include <string>

namespace Tarn::advertisement {

/// The mediation layer's opt-in settings of the global configuration (gbcfg.json). Each is
/// off when its key is absent, so a configuration without them behaves as before.
class MediationOptions {
public:
    /// "report_ad_revenue": true sends an "ad_revenue" analytics event for every paid event.
    static constexpr const char* CFG_REPORT_AD_REVENUE = "report_ad_revenue";
    static constexpr const char* EVENT_AD_REVENUE = "ad_revenue";

    static bool reportAdRevenue();
    /// A boolean key of the applied global configuration; false when absent or not a boolean.
    static bool globalFlag(const char* key);
};

} // namespace Tarn::advertisement
