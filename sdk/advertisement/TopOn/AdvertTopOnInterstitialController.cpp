/*
 * Translates the client's interstitial notices into the base controller's steps; loading,
 * readiness and showing are inherited from the full-screen template. A loaded or failed notice
 * settles a request, and shown, clicked and closed notices follow the ad on screen. Video notices
 * are logged and change nothing else. The methods are reached through TopOnNotices, which picks
 * the controller by unit id, so none of them checks the id again.
 */
#include "sdk/advertisement/TopOn/AdvertTopOnInterstitialController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/TopOn/TopOnNotices.h"

namespace Tarn::advertisement::TopOn {

using namespace ghost::topon;

// The load line ends in a space because the unit id is appended directly: unit b1 logs
// "TARNTopOnInterstitialController load with b1".
AdvertTopOnInterstitialController::AdvertTopOnInterstitialController(Json cfgObj, OptString appName,
                                                                     OptString appDesc, bool ifDebug)
    : AdvertTopOnFullScreenController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                                      AdvertManager::ADTYPE_INTERSTITIAL, TAG,
                                      "TARNTopOnInterstitialController load with ") {}

void AdvertTopOnInterstitialController::onInterstitialLoaded(const std::string& unitId) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Interstitial onInteractionAdLoad " + unitId);
    baseOnLoaded();
}

void AdvertTopOnInterstitialController::onInterstitialLoadFailed(const std::string& /*unitId*/,
                                                                 const std::string& code,
                                                                 const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "Interstitial onError message " + message);
    // The code goes to noteErrorCode first, since baseOnError receives the message alone.
    noteErrorCode(code);
    baseOnError(message);
}

void AdvertTopOnInterstitialController::onInterstitialShown(const std::string& unitId,
                                                            const ATCallbackInfo& info) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Interstitial onAdShow " + unitId);
    // The show is reported before the payment, so a listener hears of the ad before its value.
    // Without a valid amount in info, baseOnPaid is skipped and the show still counts.
    baseOnShowed();
    if (auto value = paidValueOf(info)) baseOnPaid(*value);
}

// This notice brings neither code nor message, so the show is ended through showEnded and not
// through baseOnError. The state was already set to idle when show was called, so the ad does not
// become ready again.
void AdvertTopOnInterstitialController::onInterstitialFailedToShow(const std::string& unitId) {
    log(TARNUtil::LOG_TYPE_ERROR, "Developer callback onInterstitialAdFailedToShow :" + unitId);
    showEnded();
}

// The fixed string "AdClosed" is what baseOnFinish gets as its text; the callback info is not
// used.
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

// A video failure does not end the show here: the finish step runs from the closed notice.
void AdvertTopOnInterstitialController::onInterstitialVideoFailed(const std::string& unitId,
                                                                  const std::string& code,
                                                                  const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "Developer callback onInterstitialAdFailedToPlayVideo :" + unitId +
                                      "--code:" + code + "--msg:" + message);
}

} // namespace Tarn::advertisement::TopOn
