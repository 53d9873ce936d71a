/*
 * Fixes the shared full-screen controller to the rewarded-video type code and its own tag; the
 * final true makes a completed show call baseOnRewarded ahead of baseOnFinish.
 */
#include "sdk/advertisement/Unity/AdvertUnityRewardedVideoController.h"

#include <utility>

#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Unity {

AdvertUnityRewardedVideoController::AdvertUnityRewardedVideoController(Json cfgObj, OptString appName,
                                                                       OptString appDesc, bool ifDebug)
    : AdvertUnityFullScreenController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                                      AdvertManager::ADTYPE_REWARDVIDEO, TAG, true) {}

} // namespace Tarn::advertisement::Unity
