#pragma once

#include <cstdint>
#include <string>

namespace ghost::networks {

/// What one shown ad earned, as a network reports it with its paid notice.
struct AdValue {
    int64_t valueMicros = 0;             ///< the amount in millionths of the currency unit [Limit: >= 0]
    std::string currency = "USD";        ///< ISO 4217 code
    std::string precision = "estimated"; ///< "estimated", "publisher_defined" or "precise"
};

/// The kinds of ad a sandbox prices differently.
enum class PricedKind { Banner, Interstitial, Rewarded };

/// The sandbox's eCPM (currency units per thousand impressions) of a network's kind when the
/// settings name none for the unit.
double defaultEcpm(const std::string& network, PricedKind kind);

} // namespace ghost::networks
