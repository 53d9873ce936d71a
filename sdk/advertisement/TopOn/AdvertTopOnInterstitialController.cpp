#include "sdk/advertisement/TopOn/AdvertTopOnInterstitialController.h"

#include <utility>

#include "networks/topon/ATInterstitialAd.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/TopOn/TopOnNotices.h"

namespace Tarn::advertisement::TopOn {

using namespace ghost::topon;

AdvertTopOnInterstitialController::AdvertTopOnInterstitialController(Json cfgObj, OptString appName,
                                                                     OptString appDesc, bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug) {
    m_type = AdvertManager::ADTYPE_INTERSTITIAL;
    m_source = AdvertManager::ADSOURCE_TOPON;
    m_controllerName = TAG;
    TopOnNotices::listen(ID().value_or(std::string()), this);
}

AdvertTopOnInterstitialController::~AdvertTopOnInterstitialController() {
    TopOnNotices::stop(this);
}

void AdvertTopOnInterstitialController::retire() {
    TopOnNotices::stop(this);
    AdvertBaseController::retire();
}

void AdvertTopOnInterstitialController::log(int type, const std::string& message) const {
    TARNUtil::TARNLog(type, TAG, message);
}

bool AdvertTopOnInterstitialController::load(ghost::ObjectRef gameObject,
                                             AdvertControllerListener* listener) {
    AdvertBaseController::load(std::move(gameObject), listener);
    if (m_state == STATE_LOADING) return true;
    m_state = STATE_LOADING;
    const std::string unit = ID().value_or(std::string());
    ATInterstitialAd::loadAd(unit, ATExtras{});
    log(TARNUtil::LOG_TYPE_DEBUG, "TARNTopOnInterstitialController load with " + unit);
    baseOnRequest();
    return true;
}

bool AdvertTopOnInterstitialController::Loaded() {
    return AdvertBaseController::Loaded() && m_state == STATE_LOADED;
}

bool AdvertTopOnInterstitialController::show(ghost::ObjectRef gameObject,
                                             AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    // The client shows a loaded ad once; readiness is this state, so it goes with the show.
    m_state = STATE_IDLE;
    ATInterstitialAd::showAd(ID().value_or(std::string()));
    return true;
}

bool AdvertTopOnInterstitialController::close() {
    AdvertBaseController::close();
    return true;
}

void AdvertTopOnInterstitialController::onInterstitialLoaded(const std::string& unitId) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Interstitial onInteractionAdLoad " + unitId);
    baseOnLoaded();
}

void AdvertTopOnInterstitialController::onInterstitialLoadFailed(const std::string& /*unitId*/,
                                                                 const std::string& /*code*/,
                                                                 const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "Interstitial onError message " + message);
    baseOnError(message);
}

void AdvertTopOnInterstitialController::onInterstitialShown(const std::string& unitId,
                                                            const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Interstitial onAdShow " + unitId);
    baseOnShowed();
}

void AdvertTopOnInterstitialController::onInterstitialFailedToShow(const std::string& unitId) {
    log(TARNUtil::LOG_TYPE_ERROR, "Developer callback onInterstitialAdFailedToShow :" + unitId);
}

void AdvertTopOnInterstitialController::onInterstitialClosed(const std::string& unitId,
                                                             const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Interstitial onAdClosed " + unitId);
    baseOnFinish(std::string("AdClosed"));
}

void AdvertTopOnInterstitialController::onInterstitialClicked(const std::string& unitId,
                                                              const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Interstitial onAdLeftApplication " + unitId);
    baseOnClicked();
}

void AdvertTopOnInterstitialController::onInterstitialVideoStarted(const std::string& unitId,
                                                                   const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Developer callback onInterstitialAdStartPlayingVideo :" + unitId);
}

void AdvertTopOnInterstitialController::onInterstitialVideoEnded(const std::string& unitId,
                                                                 const ATCallbackInfo&) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Developer callback onInterstitialAdEndPlayingVideo :" + unitId);
}

void AdvertTopOnInterstitialController::onInterstitialVideoFailed(const std::string& unitId,
                                                                  const std::string& code,
                                                                  const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "Developer callback onInterstitialAdFailedToPlayVideo :" + unitId +
                                      "--code:" + code + "--msg:" + message);
}

} // namespace Tarn::advertisement::TopOn
