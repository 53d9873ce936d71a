#pragma once

#include <memory>
#include <string>

#include "networks/admob/BannerView.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::Admob {

/// An AdMob banner unit: every load makes a new bottom-anchored banner view at the standard
/// size. The view's events arrive on the client's thread and are handled on the main thread.
class AdvertAdmobBannerController : public AdvertBaseController {
public:
    static constexpr const char* TAG = "AdmobBannerController";
    static constexpr const char* TEST_UNIT_ID = "ca-app-pub-3940256099942544/6300978111";

    AdvertAdmobBannerController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertAdmobBannerController() override;

    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// Destroys the view; false when there is none.
    bool close() override;
    /// Hides the view and keeps it; false when there is none.
    bool hide() override;

    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const std::string& message);
    void HandleOnAdOpened();
    void HandleOnAdClosed(const std::string& args);
    void HandleOnAdLeavingApplication();

    const std::shared_ptr<ghost::admob::BannerView>& bannerView() const { return m_BannerAd; }

private:
    std::shared_ptr<ghost::admob::BannerView> m_BannerAd;
};

} // namespace Tarn::advertisement::Admob
