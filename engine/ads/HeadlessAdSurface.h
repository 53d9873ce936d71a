#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/ads/AdSurface.h"

namespace ghost::ads {

/// The surface when nothing is drawn: a full-screen ad opens at once and closes by itself
/// once its duration of engine frame time has passed (a rewarded video grants its reward
/// first). Timing runs in a frame hook of the current engine; without an engine the ad
/// closes at once. Banners are only remembered.
class HeadlessAdSurface final : public AdSurface {
public:
    HeadlessAdSurface();
    ~HeadlessAdSurface() override;
    HeadlessAdSurface(const HeadlessAdSurface&) = delete;
    HeadlessAdSurface& operator=(const HeadlessAdSurface&) = delete;

    void showFullScreen(FullScreenAd ad) override;
    bool fullScreenAdShowing() const override;
    void showBanner(const std::string& network, const std::string& unitId, BannerEdge edge) override;
    void hideBanner(const std::string& network, const std::string& unitId) override;
    void removeBanner(const std::string& network, const std::string& unitId) override;
    void labelBanner(const std::string& network, const std::string& unitId,
                     const std::string& label) override;

    /// The edge a banner is shown at, or none when it is hidden or absent.
    std::optional<BannerEdge> bannerShownAt(const std::string& network, const std::string& unitId) const;
    /// The note of a banner (empty when none or absent) and of the full-screen ad that is up.
    std::string bannerLabel(const std::string& network, const std::string& unitId) const;
    std::string fullScreenLabel() const { return m_current ? m_current->label : std::string(); }
    /// Closes the full-screen ad now (a rewarded video is closed without its reward).
    void closeFullScreen();

private:
    struct BannerState {
        BannerEdge edge = BannerEdge::Bottom;
        bool visible = false;
        std::string label;
    };
    void onFrame();
    void finish(bool grantReward);

    struct Hook;
    std::optional<FullScreenAd> m_current;
    double m_openedAt = 0.0;
    std::unique_ptr<Hook> m_hook;
    const void* m_hookEngine = nullptr;
    std::map<std::pair<std::string, std::string>, BannerState> m_banners;
};

} // namespace ghost::ads
