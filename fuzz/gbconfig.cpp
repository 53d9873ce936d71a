// Feeds arbitrary text to the global configuration reader and reads every key back, the
// pacing values included.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "sdk/TARNManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ghost::fuzz::quietLog();

    const std::string text(reinterpret_cast<const char*>(data), size);
    Tarn::TARNManager::readGbConfig(text);
    if (Tarn::TARNManager::m_gbcfgJson) {
        if (!Tarn::TARNManager::m_gbcfgJson->is_object()) __builtin_trap();
        for (const auto& item : Tarn::TARNManager::m_gbcfgJson->items())
            if (!Tarn::TARNManager::getGBConfigString(item.key())) __builtin_trap();
    }
    (void)Tarn::TARNManager::getGBConfigString(text);
    // The pacing values are read at the first level end, from the applied configuration.
    (void)Tarn::TARNManager::getAdvertParamLevelInterval("levelend_it");
    (void)Tarn::TARNManager::getAdvertParamLowestLevel("levelend_it");
    (void)Tarn::TARNManager::getAdvertParamLevelCoolingTime("levelend_it");
    Tarn::TARNManager::resetState();
    return 0;
}
