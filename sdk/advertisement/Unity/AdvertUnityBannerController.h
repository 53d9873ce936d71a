#pragma once

#include <string>

#include "networks/unityads/Advertisement.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::Unity {

/// A Unity Ads banner unit, shown at the top centre through the client's banner facility.
/// Its callbacks arrive from the frame loop (main thread).
class AdvertUnityBannerController : public AdvertBaseController {
public:
    static constexpr const char* TAG = "UnityBannerController adver";

    AdvertUnityBannerController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertUnityBannerController() override;

    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// The base rule, then the client reports the unit ready.
    bool Loaded() override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// Hides and destroys the banner; the state stays.
    bool close() override;
    /// Takes the banner off the screen without destroying it.
    bool hide() override;

    void onBannerLoaded();
    void onBannerError(const std::string& message);
    void onBannerShown();
    void onBannerHidden();

private:
    ghost::unityads::BannerOptions m_options;
    ghost::unityads::BannerLoadOptions m_loadOptions;
};

} // namespace Tarn::advertisement::Unity
