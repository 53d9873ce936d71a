#include "sdk/advertisement/Admob/AdvertAdmobInterstitialController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Admob {

using namespace ghost::admob;

AdvertAdmobInterstitialController::AdvertAdmobInterstitialController(Json cfgObj, OptString appName,
                                                                     OptString appDesc, bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug) {
    m_type = AdvertManager::ADTYPE_INTERSTITIAL;
    m_source = AdvertManager::ADSOURCE_ADMOB;
    m_controllerName = TAG;
    m_testid = TEST_UNIT_ID;
}

AdvertAdmobInterstitialController::~AdvertAdmobInterstitialController() {
    if (m_InterstitialAd) m_InterstitialAd->destroy();
}

bool AdvertAdmobInterstitialController::load(ghost::ObjectRef gameObject,
                                             AdvertControllerListener* listener) {
    AdvertBaseController::load(std::move(gameObject), listener);
    if (m_state == STATE_LOADING) return true;
    m_state = STATE_LOADING;
    if (m_InterstitialAd) m_InterstitialAd->destroy();
    const std::string unit = ID().value_or(std::string());
    m_InterstitialAd = std::make_shared<InterstitialAd>(unit);
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "TARNAdAdmobInterstitialController load with " + unit);

    // Handlers run on the client's thread and hand their work to the main thread.
    const auto alive = lifetime();
    m_InterstitialAd->OnAdLoaded += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleOnAdLoaded(); });
    };
    m_InterstitialAd->OnAdFailedToLoad +=
        [this, alive](const AdObject&, const AdFailedToLoadEventArgs& args) {
            postToMainThread(alive, [this, message = args.message] { HandleOnAdFailedToLoad(message); });
        };
    m_InterstitialAd->OnAdOpening += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleOnAdOpened(); });
    };
    m_InterstitialAd->OnAdClosed += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleOnAdClosed(); });
    };
    m_InterstitialAd->OnAdLeavingApplication += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleOnAdLeavingApplication(); });
    };
    m_InterstitialAd->loadAd(AdRequest::Builder().build());
    baseOnRequest();
    return true;
}

bool AdvertAdmobInterstitialController::Loaded() {
    return AdvertBaseController::Loaded() && m_InterstitialAd && m_InterstitialAd->isLoaded();
}

bool AdvertAdmobInterstitialController::show(ghost::ObjectRef gameObject,
                                             AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    m_InterstitialAd->show();
    return true;
}

bool AdvertAdmobInterstitialController::close() {
    AdvertBaseController::close();
    return true;
}

void AdvertAdmobInterstitialController::HandleOnAdLoaded() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onInteractionAdLoad");
    baseOnLoaded();
}

void AdvertAdmobInterstitialController::HandleOnAdFailedToLoad(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, "Interstitial onError message " + message);
    baseOnError(message);
}

void AdvertAdmobInterstitialController::HandleOnAdOpened() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdShow");
    baseOnShowed();
}

void AdvertAdmobInterstitialController::HandleOnAdClosed() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdClosed");
    baseOnFinish(std::string("AdClosed"));
}

void AdvertAdmobInterstitialController::HandleOnAdLeavingApplication() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdLeftApplication");
    baseOnClicked();
}

} // namespace Tarn::advertisement::Admob
