#pragma once

#include <string>

#include "networks/topon/ATListeners.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::TopOn {

/// A TopOn rewarded-video unit; readiness is its own state, and a show takes the ad. It hears
/// the notices of its own unit, on the main thread (TopOnNotices).
class AdvertTopOnRewardedVideoController : public AdvertBaseController,
                                           public ghost::topon::ATRewardedVideoListener {
public:
    static constexpr const char* TAG = "TopOnRewaredController adver";

    AdvertTopOnRewardedVideoController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertTopOnRewardedVideoController() override;

    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    bool Loaded() override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    bool close() override;
    /// Stops hearing the client.
    void retire() override;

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

private:
    void log(int type, const std::string& message) const;
};

} // namespace Tarn::advertisement::TopOn
