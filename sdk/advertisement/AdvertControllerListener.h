#pragma once

#include "sdk/TarnTypes.h"

namespace Tarn::advertisement {

class AdvertBaseController;

/// How a controller reports its ad events to the placement that owns it. Called on the
/// engine's main thread only; the reporting controller comes first.
class AdvertControllerListener {
public:
    virtual ~AdvertControllerListener() = default;

    virtual void onAdLoaded(AdvertBaseController* controller) = 0;
    virtual void onAdShowed(AdvertBaseController* controller) = 0;
    virtual void onAdClicked(AdvertBaseController* controller) = 0;
    virtual void onAdRewarded(AdvertBaseController* controller, const OptString& message) = 0;
    virtual void onAdError(AdvertBaseController* controller, const OptString& error) = 0;
    virtual void onAdFinish(AdvertBaseController* controller) = 0;
};

} // namespace Tarn::advertisement
