#include "sdk/advertisement/Unity/AdvertUnityInterstitialController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Unity {

using ghost::unityads::Advertisement;
using ghost::unityads::ShowResult;

AdvertUnityInterstitialController::AdvertUnityInterstitialController(Json cfgObj, OptString appName,
                                                                     OptString appDesc, bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug) {
    m_type = AdvertManager::ADTYPE_INTERSTITIAL;
    m_source = AdvertManager::ADSOURCE_UNITY;
    m_controllerName = TAG;
    Advertisement::addListener(this);
}

AdvertUnityInterstitialController::~AdvertUnityInterstitialController() {
    Advertisement::removeListener(this);
}

bool AdvertUnityInterstitialController::isOwnUnit(const std::string& unitId) const {
    const OptString own = ID();
    return own && *own == unitId;
}

bool AdvertUnityInterstitialController::load(ghost::ObjectRef gameObject,
                                             AdvertControllerListener* listener) {
    m_state = STATE_LOADED;
    AdvertBaseController::load(std::move(gameObject), listener);
    return true;
}

bool AdvertUnityInterstitialController::Loaded() {
    return AdvertBaseController::Loaded() && Advertisement::isReady(ID().value_or(std::string()));
}

bool AdvertUnityInterstitialController::show(ghost::ObjectRef gameObject,
                                             AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    Advertisement::show(ID().value_or(std::string()));
    return true;
}

void AdvertUnityInterstitialController::onUnityAdsReady(const std::string& unitId) {
    if (isOwnUnit(unitId)) baseOnLoaded();
}

void AdvertUnityInterstitialController::onUnityAdsDidError(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, message);
    baseOnError(message);
}

void AdvertUnityInterstitialController::onUnityAdsDidStart(const std::string& unitId) {
    if (isOwnUnit(unitId)) baseOnShowed();
}

void AdvertUnityInterstitialController::onUnityAdsDidFinish(const std::string& unitId, ShowResult result) {
    if (!isOwnUnit(unitId)) return;
    if (result == ShowResult::Skipped)
        baseOnFinish(std::string("AdvertUnityInterstitial Skipped"));
    else if (result == ShowResult::Failed)
        baseOnError(std::string("AdvertUnityInterstitial Failed"));
    else
        baseOnFinish(std::string("AdvertUnityInterstitial Finished"));
}

} // namespace Tarn::advertisement::Unity
