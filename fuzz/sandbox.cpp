// Feeds arbitrary text to the ad sandbox settings reader: whatever it accepts keeps every
// network's values in their ranges.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "networks/common/Driver.h"

namespace {

void requireInRange(const ghost::networks::NetworkSandboxSettings& s) {
    ghost::fuzz::require(s.fillRate >= 0.0 && s.fillRate <= 1.0);
    ghost::fuzz::require(s.minLatency >= 0.0 && s.minLatency <= s.maxLatency && s.maxLatency <= 3600.0);
    ghost::fuzz::require(s.showDuration >= 0.0 && s.showDuration <= 3600.0);
    for (const auto& unit : s.units)
        ghost::fuzz::require(!unit.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)ghost::fuzz::engine();
    const auto settings =
        ghost::networks::SandboxSettings::parse(std::string(ghost::fuzz::textOf(data, size)));
    if (!settings) return 0;
    for (const auto& [name, network] : settings->networks)
        requireInRange(network);
    return 0;
}
