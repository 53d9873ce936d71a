/*
 * Creates, requests and shows interstitial ads for the full-screen base, which decides when each
 * step runs. makeAd() replaces the held ad, wires its events and sends the request; adLoaded() and
 * showAd() then work on that same object. Leaving the application is reported as a click.
 */
#include "sdk/advertisement/Admob/AdvertAdmobInterstitialController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Admob {

using namespace ghost::admob;

namespace {
constexpr AdvertAdmobFullScreenController::Texts TEXTS{
    "TARNAdAdmobInterstitialController load with ", "Interstitial onInteractionAdLoad",
    "Interstitial onError message ", "Interstitial onAdShow", "Interstitial onAdClosed"};
} // namespace

AdvertAdmobInterstitialController::AdvertAdmobInterstitialController(Json cfgObj, OptString appName,
                                                                     OptString appDesc, bool ifDebug)
    : AdvertAdmobFullScreenController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                                      AdvertManager::ADTYPE_INTERSTITIAL, TAG, TEST_UNIT_ID, TEXTS) {}

AdvertAdmobInterstitialController::~AdvertAdmobInterstitialController() {
    if (m_InterstitialAd) m_InterstitialAd->destroy();
}

void AdvertAdmobInterstitialController::makeAd(const std::string& unit) {
    // Destroyed explicitly because dropping the pointer need not end the ad: interstitial() lets
    // others hold a copy.
    if (m_InterstitialAd) m_InterstitialAd->destroy();
    m_InterstitialAd = std::make_shared<InterstitialAd>(unit);
    // Events are wired before loadAd(), so none raised by the request is missed.
    wire(*m_InterstitialAd);
    const auto alive = lifetime();
    m_InterstitialAd->OnAdLeavingApplication += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleOnAdLeavingApplication(); });
    };
    m_InterstitialAd->loadAd(AdRequest::Builder().build());
}

bool AdvertAdmobInterstitialController::adLoaded() const {
    return m_InterstitialAd && m_InterstitialAd->isLoaded();
}

void AdvertAdmobInterstitialController::showAd() {
    // Has no null check: show() gets here only after Loaded() confirmed the ad object.
    m_InterstitialAd->show();
}

void AdvertAdmobInterstitialController::HandleOnAdLeavingApplication() {
    log(TARNUtil::LOG_TYPE_DEBUG, "Interstitial onAdLeftApplication");
    baseOnClicked();
}

} // namespace Tarn::advertisement::Admob
