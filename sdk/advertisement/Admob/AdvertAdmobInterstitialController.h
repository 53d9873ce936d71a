#pragma once

#include <memory>
#include <string>

#include "networks/admob/InterstitialAd.h"
#include "sdk/advertisement/Admob/AdvertAdmobFullScreenController.h"

namespace Tarn::advertisement::Admob {

/// An AdMob interstitial unit (also serves full-screen-video placements): every load destroys
/// the interstitial before and makes a new one.
class AdvertAdmobInterstitialController : public AdvertAdmobFullScreenController {
public:
    static constexpr const char* TAG = "AdmobIntersController";
    static constexpr const char* TEST_UNIT_ID = "ca-app-pub-3940256099942544/1033173712";

    AdvertAdmobInterstitialController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertAdmobInterstitialController() override;

    void HandleOnAdLeavingApplication();

    const std::shared_ptr<ghost::admob::InterstitialAd>& interstitial() const { return m_InterstitialAd; }

private:
    void makeAd(const std::string& unit) override;
    bool adLoaded() const override;
    void showAd() override;

    std::shared_ptr<ghost::admob::InterstitialAd> m_InterstitialAd;
};

} // namespace Tarn::advertisement::Admob
