#pragma once

#include <optional>
#include <string>

#include "networks/common/AdValue.h"

#include "networks/topon/ATListeners.h"

namespace Tarn::advertisement::TopOn {

/// The TopOn client keeps one listener per ad format and names the unit in every notice. This
/// is that listener for every TopOn controller: it hands each notice to the main thread and
/// there to the controllers registered for the unit the notice names, and to no other.
/// listen and stop are for the main thread; a controller stops before it is destroyed.
class TopOnNotices {
public:
    static void listen(const std::string& unitId, ghost::topon::ATBannerListener* controller);
    static void listen(const std::string& unitId, ghost::topon::ATInterstitialListener* controller);
    static void listen(const std::string& unitId, ghost::topon::ATRewardedVideoListener* controller);
    /// From here on no notice reaches controller, also none already on its way.
    static void stop(ghost::topon::ATBannerListener* controller);
    static void stop(ghost::topon::ATInterstitialListener* controller);
    static void stop(ghost::topon::ATRewardedVideoListener* controller);
};

/// The value an impression notice's callback information carries; none when it carries no
/// whole non-negative number of micros.
std::optional<ghost::networks::AdValue> paidValueOf(const ghost::topon::ATCallbackInfo& info);

} // namespace Tarn::advertisement::TopOn
