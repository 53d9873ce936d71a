#pragma once

#include "sdk/advertisement/Unity/AdvertUnityFullScreenController.h"

namespace Tarn::advertisement::Unity {

/// A Unity Ads rewarded-video unit: a finished show earns the reward before it closes.
class AdvertUnityRewardedVideoController : public AdvertUnityFullScreenController {
public:
    static constexpr const char* TAG = "UnityRewardController adver";

    AdvertUnityRewardedVideoController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
};

} // namespace Tarn::advertisement::Unity
