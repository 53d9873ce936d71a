#pragma once

#include "sdk/advertisement/Unity/AdvertUnityFullScreenController.h"

namespace Tarn::advertisement::Unity {

/// A Unity Ads interstitial unit (also serves full-screen-video placements).
class AdvertUnityInterstitialController : public AdvertUnityFullScreenController {
public:
    static constexpr const char* TAG = "UnityIntersController adver";

    AdvertUnityInterstitialController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
};

} // namespace Tarn::advertisement::Unity
