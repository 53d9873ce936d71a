#pragma once

#include <string>

#include "networks/unityads/Advertisement.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::Unity {

/// What the Unity Ads interstitial and rewarded-video controllers share. The client makes units
/// ready by itself, so load only marks the controller loaded. It listens to every client notice
/// from the frame loop (main thread) and keeps those of its own unit, and every error notice.
class AdvertUnityFullScreenController : public AdvertBaseController,
                                        public ghost::unityads::IUnityAdsListener {
public:
    ~AdvertUnityFullScreenController() override;

    /// Sends no request: sets the loaded state and remembers the owner object and listener.
    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// The base rule, then the client reports the unit ready.
    bool Loaded() override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;

    void onUnityAdsReady(const std::string& unitId) override;
    void onUnityAdsDidError(const std::string& message) override;
    void onUnityAdsDidStart(const std::string& unitId) override;
    void onUnityAdsDidFinish(const std::string& unitId, ghost::unityads::ShowResult result) override;
    void onUnityAdsPaid(const std::string& unitId, const ghost::networks::AdValue& value) override;

protected:
    /// Leaves the client's listeners.
    void stopListening() override;
    /// type: the ad type code; tag: the controller's name and log tag; grantsReward: a finished
    /// show earns the reward before it closes.
    AdvertUnityFullScreenController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug,
                                    int32_t type, const char* tag, bool grantsReward);

private:
    bool isOwnUnit(const std::string& unitId) const;

    bool m_grantsReward;
};

} // namespace Tarn::advertisement::Unity
