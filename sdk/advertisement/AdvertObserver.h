#pragma once

#include <cstdint>
#include <string>

namespace Tarn {
struct ConsentState;
}

namespace Tarn::advertisement {

/// What one shown ad earned, as its network reported it.
struct AdPaidEvent {
    int64_t valueMicros = 0; ///< millionths of the currency unit
    std::string currency;    ///< ISO 4217 code
    std::string precision;   ///< "estimated" in the sandbox
    std::string network;     ///< "Admob", "TopOn" or "Unity"
    std::string unit;        ///< the unit id in effect
    std::string placement;
    std::string adType; ///< "Interstitial", "Banner", ...
};

/// A load that a network refused.
struct AdLoadFailure {
    std::string network;
    std::string unit;
    std::string placement;
    std::string code; ///< the network's reason code; empty for a network that reports only a message
    std::string message;
};

/// A studio's view of the mediation layer, beside the placement listeners (which stay as they
/// are). Registered with AdvertManager::addObserver; not owned. Every call comes on the main
/// thread; the defaults ignore it.
class AdvertObserver {
public:
    virtual ~AdvertObserver() = default;
    virtual void onAdLoadFailed(const AdLoadFailure& /*failure*/) {}
    virtual void onAdPaid(const AdPaidEvent& /*paid*/) {}
    virtual void onConsentChanged(const ConsentState& /*state*/) {}
};

} // namespace Tarn::advertisement
