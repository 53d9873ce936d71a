#pragma once

#include <string>

#include "networks/unityads/Advertisement.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::Unity {

/// A Unity Ads rewarded-video unit. The client makes units ready by itself,
/// so load only marks the controller loaded. It listens to every client notice from the
/// frame loop (main thread) and keeps those of its own unit, and every error notice.
class AdvertUnityRewardedVideoController : public AdvertBaseController,
                                           public ghost::unityads::IUnityAdsListener {
public:
    static constexpr const char* TAG = "UnityRewardController adver";

    AdvertUnityRewardedVideoController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertUnityRewardedVideoController() override;

    /// Sends no request: sets the loaded state and remembers the owner object and listener.
    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// The base rule, then the client reports the unit ready.
    bool Loaded() override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;

    void onUnityAdsReady(const std::string& unitId) override;
    void onUnityAdsDidError(const std::string& message) override;
    void onUnityAdsDidStart(const std::string& unitId) override;
    void onUnityAdsDidFinish(const std::string& unitId, ghost::unityads::ShowResult result) override;

private:
    bool isOwnUnit(const std::string& unitId) const;
};

} // namespace Tarn::advertisement::Unity
