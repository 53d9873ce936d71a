#pragma once

#include <string>

#include "sdk/advertisement/TopOn/AdvertTopOnFullScreenController.h"

namespace Tarn::advertisement::TopOn {

/// A TopOn interstitial unit (also serves full-screen-video placements); readiness is its
/// own state, and a show takes the ad. It hears the notices of its own unit, on the main
/// thread (TopOnNotices).
class AdvertTopOnInterstitialController
    : public AdvertTopOnFullScreenController<ghost::topon::ATInterstitialListener> {
public:
    static constexpr const char* TAG = "TopOnIntersController adver";

    AdvertTopOnInterstitialController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);

    void onInterstitialLoaded(const std::string& unitId) override;
    void onInterstitialLoadFailed(const std::string& unitId, const std::string& code,
                                  const std::string& message) override;
    void onInterstitialShown(const std::string& unitId, const ghost::topon::ATCallbackInfo& info) override;
    void onInterstitialFailedToShow(const std::string& unitId) override;
    void onInterstitialClosed(const std::string& unitId, const ghost::topon::ATCallbackInfo& info) override;
    void onInterstitialClicked(const std::string& unitId, const ghost::topon::ATCallbackInfo& info) override;
    void onInterstitialVideoStarted(const std::string& unitId,
                                    const ghost::topon::ATCallbackInfo& info) override;
    void onInterstitialVideoEnded(const std::string& unitId,
                                  const ghost::topon::ATCallbackInfo& info) override;
    void onInterstitialVideoFailed(const std::string& unitId, const std::string& code,
                                   const std::string& message) override;
};

} // namespace Tarn::advertisement::TopOn
