#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/Math.h"
#include "engine/ads/AdSurface.h"
#include "engine/ui/UiRect.h"

namespace ghost::sdl {

class Painter;
class TextRenderer;

/// Sandbox ads on screen: a full-screen test ad with the network's name and unit id whose
/// close button becomes active after a moment, a rewarded video that counts down and then
/// grants its reward, and banner strips at the top or bottom edge. While a full-screen ad
/// is up it takes every press, so the game under it gets none. Time is the engine's frame
/// time, handed in by tick() (the front end does so every frame). Main thread only.
class SdlAdSurface final : public ads::AdSurface {
public:
    /// closeDelaySeconds: how long an interstitial's close button stays inactive.
    explicit SdlAdSurface(double closeDelaySeconds = 2.0);

    void showFullScreen(ads::FullScreenAd ad) override;
    bool fullScreenAdShowing() const override { return m_current.has_value(); }
    void showBanner(const std::string& network, const std::string& unitId, ads::BannerEdge edge) override;
    void hideBanner(const std::string& network, const std::string& unitId) override;
    void removeBanner(const std::string& network, const std::string& unitId) override;
    void labelBanner(const std::string& network, const std::string& unitId,
                     const std::string& label) override;

    /// Moves the ad's clock to now (seconds): opens a newly shown ad, grants a reward whose
    /// countdown ran out.
    void tick(double now);
    /// A press at pixel. True when an ad took it: always while a full-screen ad is up (the
    /// close button closes it once active, the ad's body counts as a click), and on a banner.
    bool press(Vec2 pixel, Vec2 screenSize);
    void draw(Painter& painter, TextRenderer& text, Vec2 screenSize) const;

    /// Where the full-screen ad's close button sits; none without one.
    std::optional<ScreenRect> closeButtonRect(Vec2 screenSize) const;
    bool closeActive() const;
    /// Seconds left of a rewarded video's countdown (0 once granted or for an interstitial).
    double secondsLeft() const;
    size_t bannersShown() const;

private:
    struct Showing {
        ads::FullScreenAd ad;
        std::optional<double> openedAt;
        bool rewardGranted = false;
    };
    struct Banner {
        ads::BannerEdge edge = ads::BannerEdge::Bottom;
        bool visible = false;
        std::string label;
    };
    std::optional<ScreenRect> bannerRect(const std::pair<std::string, std::string>& key,
                                         Vec2 screenSize) const;
    void close();

    double m_closeDelay;
    double m_now = 0.0;
    std::optional<Showing> m_current;
    std::map<std::pair<std::string, std::string>, Banner> m_banners;
};

} // namespace ghost::sdl
