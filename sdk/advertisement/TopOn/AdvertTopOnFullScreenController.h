#pragma once

#include <string>

#include "networks/topon/ATListeners.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::TopOn {

/// What the TopOn interstitial and rewarded-video controllers share. Readiness is the
/// controller's own state and a show takes the ad; the controller hears the notices of its
/// own unit, on the main thread (TopOnNotices). Listener is the client's listener of the
/// format (ATInterstitialListener or ATRewardedVideoListener), whose notices the member maps.
template <class Listener>
class AdvertTopOnFullScreenController : public AdvertBaseController, public Listener {
public:
    ~AdvertTopOnFullScreenController() override;

    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    bool Loaded() override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    bool close() override;

protected:
    /// Stops hearing the client.
    void stopListening() override;
    /// type: the ad type code; tag: the controller's name and log tag; loadLine: the line of
    /// every load request, followed by the unit id.
    AdvertTopOnFullScreenController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug,
                                    int32_t type, const char* tag, const char* loadLine);

    void log(int type, const std::string& message) const;

private:
    const char* m_loadLine;
};

extern template class AdvertTopOnFullScreenController<ghost::topon::ATInterstitialListener>;
extern template class AdvertTopOnFullScreenController<ghost::topon::ATRewardedVideoListener>;

} // namespace Tarn::advertisement::TopOn
