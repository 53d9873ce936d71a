/*
 * Translates the client's rewarded-video notices into the base controller's steps, on top of the
 * load and show logic of the full-screen template. Play start reports the show and its value, the
 * reward notice grants the reward, and the closed notice finishes the show. Reward and close are
 * handled independently, with no state kept here to link them or to fix their order.
 */
#include "sdk/advertisement/TopOn/AdvertTopOnRewardedVideoController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/TopOn/TopOnNotices.h"

namespace Tarn::advertisement::TopOn {

using namespace ghost::topon;

AdvertTopOnRewardedVideoController::AdvertTopOnRewardedVideoController(Json cfgObj, OptString appName,
                                                                       OptString appDesc, bool ifDebug)
    : AdvertTopOnFullScreenController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                                      AdvertManager::ADTYPE_REWARDVIDEO, TAG,
                                      "TARNTopOnRewardVideoController load with ") {}

// The state is logged as its number before the rule is applied, so the log also explains a false
// answer. The unit id falls back to an empty string when there is none.
bool AdvertTopOnRewardedVideoController::Loaded() {
    log(TARNUtil::LOG_TYPE_DEBUG, "TARNTopOnRewardVideoController ID " + ID().value_or(std::string()) +
                                      " isLoaded called state " + std::to_string(m_state));
    return AdvertTopOnFullScreenController::Loaded();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoLoaded(const std::string& unitId) {
    log(TARNUtil::LOG_TYPE_DEBUG, "RewardVideo onInteractionAdLoad " + unitId);
    baseOnLoaded();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoLoadFailed(const std::string& /*unitId*/,
                                                                   const std::string& code,
                                                                   const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "RewardVideo onError message " + message);
    // Passed on ahead of baseOnError, which has no parameter for the code.
    noteErrorCode(code);
    baseOnError(message);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoPlayStarted(const std::string& unitId,
                                                                    const ATCallbackInfo& info) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Rewardvideo onAdShow " + unitId);
    // Showing comes first and payment second, as for interstitials. An amount that paidValueOf
    // rejects leaves out the payment alone.
    baseOnShowed();
    if (auto value = paidValueOf(info)) baseOnPaid(*value);
}

// The end of playback is logged and grants nothing; a reward depends on onRewardedVideoReward.
void AdvertTopOnRewardedVideoController::onRewardedVideoPlayEnded(const std::string& unitId,
                                                                  const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Developer onRewardedVideoAdPlayEnd------ " + unitId);
}

// A playback failure is reported through baseOnError, where the interstitial's failed show uses
// showEnded. The code is not recorded, unlike after a failed load.
void AdvertTopOnRewardedVideoController::onRewardedVideoPlayFailed(const std::string& /*unitId*/,
                                                                   const std::string& /*code*/,
                                                                   const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "Rewardvideo onErrorShow message " + message);
    baseOnError(message);
}

// The rewarded flag is deliberately left unnamed and unread: granting from it as well as from the
// reward notice would count one view twice.
void AdvertTopOnRewardedVideoController::onRewardedVideoClosed(const std::string& unitId, bool /*rewarded*/,
                                                               const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Rewardvideo onAdClosed " + unitId);
    baseOnFinish(std::string("onRewardedVideoAdPlayClosed"));
}

void AdvertTopOnRewardedVideoController::onRewardedVideoClicked(const std::string& unitId,
                                                                const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Rewardvideo onAdClicked " + unitId);
    baseOnClicked();
}

// The one place in this class that calls baseOnRewarded, so each reward notice leads to one call.
void AdvertTopOnRewardedVideoController::onRewardedVideoReward(const std::string& unitId,
                                                               const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Rewardvideo onAdReward " + unitId);
    baseOnRewarded(std::string("onReward"));
}

} // namespace Tarn::advertisement::TopOn
