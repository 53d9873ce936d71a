// Fills the store with arbitrary values under every key the SDK reads (the two configuration
// copies as texts, the counters as numbers), then starts the SDK, plays levels and asks for
// every placement. The input is the global copy, NUL, the advertising copy, NUL, then four
// bytes per counter.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/ProcessState.h"
#include "fuzz/FuzzSupport.h"
#include "networks/common/Driver.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {

const char* const COUNTER_KEYS[] = {
    "appruncount",
    "last_show_index_levelend_it",
    "last_show_index_gethint_rv",
    "last_show_index_banner_position",
    "advertparam_levelend_it_levelinterval",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)ghost::fuzz::engine();
    const auto parts = ghost::fuzz::splitInput(ghost::fuzz::textOf(data, size), 3);
    ghost::ProcessState::resetAll();
    ghost::networks::useScript();
    using Tarn::TARNUtil;
    TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG, parts[0]);
    TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG, parts[1]);
    const std::string& counters = parts[2];
    size_t at = 0;
    for (const char* key : COUNTER_KEYS) {
        int32_t value = -1;
        if (at + sizeof value <= counters.size()) std::memcpy(&value, counters.data() + at, sizeof value);
        at += sizeof value;
        if (value == -1)
            TARNUtil::delPreference(key);
        else
            TARNUtil::setPreferenceInt(key, value);
    }

    Tarn::TARNManager::init();
    for (int level = 1; level <= 3; ++level) {
        const std::string name = std::to_string(level);
        Tarn::TARNManager::levelStart({}, name, level, std::nullopt);
        Tarn::TARNManager::levelSuccess({}, name, level, std::nullopt, std::nullopt, true);
    }
    if (auto* manager = Tarn::advertisement::AdvertManager::Instance()) {
        for (const auto& [placementName, placement] : manager->placements()) {
            (void)placementName;
            placement->load({}, nullptr);
            placement->show({}, nullptr);
            placement->close();
        }
    }
    ghost::ProcessState::resetAll();
    return 0;
}
