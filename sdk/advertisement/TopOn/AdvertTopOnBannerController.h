#pragma once

#include <string>

#include "networks/topon/ATListeners.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::TopOn {

/// A TopOn banner unit, full screen width and 200 px high, shown at the edge its entry's
/// "bannerPosition" names as soon as it has loaded. It hears the notices of its own unit,
/// on the main thread (TopOnNotices).
class AdvertTopOnBannerController : public AdvertBaseController, public ghost::topon::ATBannerListener {
public:
    static constexpr const char* TAG = "TopOnBannerController adver";
    static constexpr const char* CFG_TAG_BANNERPOSITION = "bannerPosition";
    static constexpr const char* CFG_TAG_BP_TOPCENTER = "TopCenter";
    static constexpr const char* CFG_TAG_BP_BOTTOMCENTER = "BottomCenter";
    static constexpr int BANNER_HEIGHT_PIXELS = 200;

    AdvertTopOnBannerController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertTopOnBannerController() override;

    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// The base rule, then a loaded state.
    bool Loaded() override;
    /// After hide, shows the banner again where it was and answers false.
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    bool close() override;
    bool hide() override;

    bool ifHided() const { return m_ifHided; }

    void onBannerLoaded(const std::string& unitId) override;
    void onBannerLoadFailed(const std::string& unitId, const std::string& code,
                            const std::string& message) override;
    void onBannerImpression(const std::string& unitId, const ghost::topon::ATCallbackInfo& info) override;
    void onBannerClicked(const std::string& unitId, const ghost::topon::ATCallbackInfo& info) override;
    void onBannerAutoRefreshed(const std::string& unitId, const ghost::topon::ATCallbackInfo& info) override;
    void onBannerAutoRefreshFailed(const std::string& unitId, const std::string& code,
                                   const std::string& message) override;
    void onBannerClosed(const std::string& unitId) override;
    void onBannerCloseButtonTapped(const std::string& unitId,
                                   const ghost::topon::ATCallbackInfo& info) override;

protected:
    /// Stops hearing the client.
    void stopListening() override;

private:
    void log(int type, const std::string& message) const;

    bool m_ifHided = false;
};

} // namespace Tarn::advertisement::TopOn
