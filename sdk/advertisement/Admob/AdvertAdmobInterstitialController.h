#pragma once

#include <memory>
#include <string>

#include "networks/admob/InterstitialAd.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::Admob {

/// An AdMob interstitial unit (also serves full-screen-video placements): every load makes
/// a new interstitial. Its events arrive on the client's thread and are handled on the main
/// thread.
class AdvertAdmobInterstitialController : public AdvertBaseController {
public:
    static constexpr const char* TAG = "AdmobIntersController";
    static constexpr const char* TEST_UNIT_ID = "ca-app-pub-3940256099942544/1033173712";

    AdvertAdmobInterstitialController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertAdmobInterstitialController() override;

    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// The base rule, then an interstitial exists and the client has it loaded.
    bool Loaded() override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// Leaves the interstitial in place.
    bool close() override;

    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const std::string& message);
    void HandleOnAdOpened();
    void HandleOnAdClosed();
    void HandleOnAdLeavingApplication();

    const std::shared_ptr<ghost::admob::InterstitialAd>& interstitial() const { return m_InterstitialAd; }

private:
    std::shared_ptr<ghost::admob::InterstitialAd> m_InterstitialAd;
};

} // namespace Tarn::advertisement::Admob
