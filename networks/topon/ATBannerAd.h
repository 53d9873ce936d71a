#pragma once

#include <string>

#include "networks/topon/ATListeners.h"
#include "networks/topon/ATTypes.h"

namespace ghost::topon {

/// Banners by unit id, process-wide. Notices go to the one registered listener.
class ATBannerAd {
public:
    /// Replaces the listener before; null unregisters. The listener is not owned.
    static void setListener(ATBannerListener* listener);
    /// Unregisters listener if it is the registered one. Once this returns, no notice is being
    /// delivered to it and none will be; call it before the listener is destroyed.
    static void removeListener(ATBannerListener* listener);

    static void loadBannerAd(const std::string& unitId, const ATBannerExtras& extras);
    /// Shows a loaded banner at a screen edge.
    static void showBannerAd(const std::string& unitId, ATBannerPosition position);
    /// Shows a hidden banner again where it was.
    static void showBannerAd(const std::string& unitId);
    static void hideBannerAd(const std::string& unitId);
    /// Takes the banner away; it must be loaded again before it can be shown.
    static void removeBannerAd(const std::string& unitId);
};

} // namespace ghost::topon
