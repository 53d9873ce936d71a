#include "sdk/advertisement/MediationOptions.h"

#include "sdk/TARNManager.h"

namespace Tarn::advertisement {

bool MediationOptions::globalFlag(const char* key) {
    const auto& config = TARNManager::m_gbcfgJson;
    if (!config || !config->is_object()) return false;
    const auto it = config->find(key);
    return it != config->end() && it->is_boolean() && it->get<bool>();
}

bool MediationOptions::reportAdRevenue() {
    return globalFlag(CFG_REPORT_AD_REVENUE);
}

} // namespace Tarn::advertisement
