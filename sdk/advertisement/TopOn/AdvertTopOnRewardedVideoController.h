#pragma once

#include <string>

#include "sdk/advertisement/TopOn/AdvertTopOnFullScreenController.h"

namespace Tarn::advertisement::TopOn {

/// A TopOn rewarded-video unit; readiness is its own state, and a show takes the ad. It hears
/// the notices of its own unit, on the main thread (TopOnNotices).
class AdvertTopOnRewardedVideoController
    : public AdvertTopOnFullScreenController<ghost::topon::ATRewardedVideoListener> {
public:
    static constexpr const char* TAG = "TopOnRewaredController adver";

    AdvertTopOnRewardedVideoController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);

    /// Logs the state on every query, then the shared rule.
    bool Loaded() override;

    void onRewardedVideoLoaded(const std::string& unitId) override;
    void onRewardedVideoLoadFailed(const std::string& unitId, const std::string& code,
                                   const std::string& message) override;
    void onRewardedVideoPlayStarted(const std::string& unitId,
                                    const ghost::topon::ATCallbackInfo& info) override;
    void onRewardedVideoPlayEnded(const std::string& unitId,
                                  const ghost::topon::ATCallbackInfo& info) override;
    void onRewardedVideoPlayFailed(const std::string& unitId, const std::string& code,
                                   const std::string& message) override;
    void onRewardedVideoClosed(const std::string& unitId, bool rewarded,
                               const ghost::topon::ATCallbackInfo& info) override;
    void onRewardedVideoClicked(const std::string& unitId, const ghost::topon::ATCallbackInfo& info) override;
    void onRewardedVideoReward(const std::string& unitId, const ghost::topon::ATCallbackInfo& info) override;
};

} // namespace Tarn::advertisement::TopOn
