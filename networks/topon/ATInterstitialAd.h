#pragma once

#include <string>

#include "networks/topon/ATListeners.h"
#include "networks/topon/ATTypes.h"

namespace ghost::topon {

/// Interstitials by unit id, process-wide. Notices go to the one registered listener.
class ATInterstitialAd {
public:
    /// Replaces the listener before; null unregisters. The listener is not owned.
    static void setListener(ATInterstitialListener* listener);
    /// Unregisters listener if it is the registered one; once this returns no notice reaches it.
    static void removeListener(ATInterstitialListener* listener);

    static void loadAd(const std::string& unitId, const ATExtras& extras);
    /// True between a *loaded* notice and the ad's showing.
    static bool hasAdReady(const std::string& unitId);
    static void showAd(const std::string& unitId);
};

} // namespace ghost::topon
