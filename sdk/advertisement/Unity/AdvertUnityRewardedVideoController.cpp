#include "sdk/advertisement/Unity/AdvertUnityRewardedVideoController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Unity {

using ghost::unityads::Advertisement;
using ghost::unityads::ShowResult;

AdvertUnityRewardedVideoController::AdvertUnityRewardedVideoController(Json cfgObj, OptString appName,
                                                                       OptString appDesc, bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug) {
    m_type = AdvertManager::ADTYPE_REWARDVIDEO;
    m_source = AdvertManager::ADSOURCE_UNITY;
    m_controllerName = TAG;
    Advertisement::addListener(this);
}

AdvertUnityRewardedVideoController::~AdvertUnityRewardedVideoController() {
    Advertisement::removeListener(this);
}

bool AdvertUnityRewardedVideoController::isOwnUnit(const std::string& unitId) const {
    const OptString own = ID();
    return own && *own == unitId;
}

bool AdvertUnityRewardedVideoController::load(ghost::ObjectRef gameObject,
                                              AdvertControllerListener* listener) {
    m_state = STATE_LOADED;
    AdvertBaseController::load(std::move(gameObject), listener);
    return true;
}

bool AdvertUnityRewardedVideoController::Loaded() {
    return AdvertBaseController::Loaded() && Advertisement::isReady(ID().value_or(std::string()));
}

bool AdvertUnityRewardedVideoController::show(ghost::ObjectRef gameObject,
                                              AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    Advertisement::show(ID().value_or(std::string()));
    return true;
}

void AdvertUnityRewardedVideoController::onUnityAdsReady(const std::string& unitId) {
    if (isOwnUnit(unitId)) baseOnLoaded();
}

void AdvertUnityRewardedVideoController::onUnityAdsDidError(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, message);
    baseOnError(message);
}

void AdvertUnityRewardedVideoController::onUnityAdsDidStart(const std::string& unitId) {
    if (isOwnUnit(unitId)) baseOnShowed();
}

void AdvertUnityRewardedVideoController::onUnityAdsDidFinish(const std::string& unitId, ShowResult result) {
    if (!isOwnUnit(unitId)) return;
    if (result == ShowResult::Skipped) {
        baseOnFinish(std::string("AdvertUnityInterstitial Skipped"));
    } else if (result == ShowResult::Failed) {
        baseOnError(std::string("AdvertUnityInterstitial Failed"));
    } else {
        baseOnRewarded(std::string("AdvertUnityInterstitial Finished"));
        baseOnFinish(std::string("AdvertUnityInterstitial Finished"));
    }
}

} // namespace Tarn::advertisement::Unity
