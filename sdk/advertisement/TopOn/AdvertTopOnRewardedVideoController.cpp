#include "sdk/advertisement/TopOn/AdvertTopOnRewardedVideoController.h"

#include <utility>

#include "networks/topon/ATRewardedVideo.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/TopOn/TopOnNotices.h"

namespace Tarn::advertisement::TopOn {

using namespace ghost::topon;

AdvertTopOnRewardedVideoController::AdvertTopOnRewardedVideoController(Json cfgObj, OptString appName,
                                                                       OptString appDesc, bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug) {
    m_type = AdvertManager::ADTYPE_REWARDVIDEO;
    m_source = AdvertManager::ADSOURCE_TOPON;
    m_controllerName = TAG;
    TopOnNotices::listen(ID().value_or(std::string()), this);
}

AdvertTopOnRewardedVideoController::~AdvertTopOnRewardedVideoController() {
    TopOnNotices::stop(this);
}

void AdvertTopOnRewardedVideoController::retire() {
    TopOnNotices::stop(this);
    AdvertBaseController::retire();
}

void AdvertTopOnRewardedVideoController::log(int type, const std::string& message) const {
    TARNUtil::TARNLog(type, TAG, message);
}

bool AdvertTopOnRewardedVideoController::load(ghost::ObjectRef gameObject,
                                              AdvertControllerListener* listener) {
    AdvertBaseController::load(std::move(gameObject), listener);
    if (m_state == STATE_LOADING) return true;
    m_state = STATE_LOADING;
    const std::string unit = ID().value_or(std::string());
    ATRewardedVideo::loadAd(unit, ATExtras{});
    log(TARNUtil::LOG_TYPE_DEBUG, "TARNTopOnRewardVideoController load with " + unit);
    baseOnRequest();
    return true;
}

bool AdvertTopOnRewardedVideoController::Loaded() {
    log(TARNUtil::LOG_TYPE_DEBUG, "TARNTopOnRewardVideoController ID " + ID().value_or(std::string()) +
                                      " isLoaded called state " + std::to_string(m_state));
    return AdvertBaseController::Loaded() && m_state == STATE_LOADED;
}

bool AdvertTopOnRewardedVideoController::show(ghost::ObjectRef gameObject,
                                              AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    // The client shows a loaded ad once; readiness is this state, so it goes with the show.
    m_state = STATE_IDLE;
    ATRewardedVideo::showAd(ID().value_or(std::string()));
    return true;
}

bool AdvertTopOnRewardedVideoController::close() {
    AdvertBaseController::close();
    return true;
}

void AdvertTopOnRewardedVideoController::onRewardedVideoLoaded(const std::string& unitId) {
    log(TARNUtil::LOG_TYPE_DEBUG, "RewardVideo onInteractionAdLoad " + unitId);
    baseOnLoaded();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoLoadFailed(const std::string& /*unitId*/,
                                                                   const std::string& /*code*/,
                                                                   const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "RewardVideo onError message " + message);
    baseOnError(message);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoPlayStarted(const std::string& unitId,
                                                                    const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Rewardvideo onAdShow " + unitId);
    baseOnShowed();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoPlayEnded(const std::string& unitId,
                                                                  const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Developer onRewardedVideoAdPlayEnd------ " + unitId);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoPlayFailed(const std::string& /*unitId*/,
                                                                   const std::string& /*code*/,
                                                                   const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "Rewardvideo onErrorShow message " + message);
    baseOnError(message);
}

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

void AdvertTopOnRewardedVideoController::onRewardedVideoReward(const std::string& unitId,
                                                               const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Rewardvideo onAdReward " + unitId);
    baseOnRewarded(std::string("onReward"));
}

} // namespace Tarn::advertisement::TopOn
