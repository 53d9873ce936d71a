/*
 * Fixes the shared full-screen controller to the interstitial type code and its own tag; the final
 * false means a completed show reports its end without a reward.
 */
#include "sdk/advertisement/Unity/AdvertUnityInterstitialController.h"

#include <utility>

#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Unity {

AdvertUnityInterstitialController::AdvertUnityInterstitialController(Json cfgObj, OptString appName,
                                                                     OptString appDesc, bool ifDebug)
    : AdvertUnityFullScreenController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                                      AdvertManager::ADTYPE_INTERSTITIAL, TAG, false) {}

} // namespace Tarn::advertisement::Unity
