#pragma once

#include "sdk/TarnTypes.h"

namespace Tarn::advertisement {

class AdvertBaseController;

/// How a controller reports its ad events to the placement that owns it. Called on the
/// engine's main thread only; the reporting controller comes first.
class AdvertControllerListener {
public:
    /// Nothing to release: the placement owns its controllers, not the other way round.
    virtual ~AdvertControllerListener() = default;

    /// controller's network filled it: an ad is ready to show.
    virtual void onAdLoaded(AdvertBaseController* controller) = 0;
    /// controller's ad is on screen.
    virtual void onAdShowed(AdvertBaseController* controller) = 0;
    /// The player clicked controller's ad.
    virtual void onAdClicked(AdvertBaseController* controller) = 0;
    /// controller's rewarded ad earned its reward; message is the network's text (may be none).
    virtual void onAdRewarded(AdvertBaseController* controller, const OptString& message) = 0;
    /// controller's load or show failed; error is the network's text (may be none).
    virtual void onAdError(AdvertBaseController* controller, const OptString& error) = 0;
    /// controller's ad ended (closed, or played to its end).
    virtual void onAdFinish(AdvertBaseController* controller) = 0;
};

} // namespace Tarn::advertisement
