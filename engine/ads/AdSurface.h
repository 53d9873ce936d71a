#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ghost::ads {

enum class FullScreenKind { Interstitial, Rewarded };
enum class BannerEdge { Top, Bottom };

/// A full-screen test ad to put on screen, with what to call as it goes.
struct FullScreenAd {
    std::string network; ///< shown on the ad, e.g. "AdMob"
    std::string unitId;
    FullScreenKind kind = FullScreenKind::Interstitial;
    /// How long it stays up by itself (headless), or a rewarded video's countdown, in seconds.
    double durationSeconds = 3.0;
    /// A note drawn on the ad under its kind (for example how it was chosen); empty: none.
    std::string label;
    std::function<void()> onOpened;
    /// Rewarded videos only, before onClosed, once the countdown has run out.
    std::function<void()> onRewardGranted;
    std::function<void()> onClosed;
    /// The player tapped the ad itself (not its close button).
    std::function<void()> onClicked;
};

/// Where sandbox ads appear. The front end implements it and knows nothing of the SDK or the
/// networks; every call is made on the main thread, and the callbacks are called there.
class AdSurface {
public:
    virtual ~AdSurface() = default;
    /// One full-screen ad at a time: a second one while one is up is closed at once (its
    /// onClosed runs without onOpened).
    virtual void showFullScreen(FullScreenAd ad) = 0;
    virtual bool fullScreenAdShowing() const = 0;
    /// Shows (or moves) the banner strip of network and unit at an edge.
    virtual void showBanner(const std::string& network, const std::string& unitId, BannerEdge edge) = 0;
    /// Takes the strip off the screen; showBanner puts it back.
    virtual void hideBanner(const std::string& network, const std::string& unitId) = 0;
    virtual void removeBanner(const std::string& network, const std::string& unitId) = 0;
    /// A note drawn on the banner strip of network and unit from now on; empty: none. The
    /// default draws nothing.
    virtual void labelBanner(const std::string& /*network*/, const std::string& /*unitId*/,
                             const std::string& /*label*/) {}
};

/// The surface in force; the headless one until the front end sets its own. Main thread.
AdSurface& currentSurface();
/// Null restores the headless surface.
void setCurrentSurface(std::shared_ptr<AdSurface> surface);
/// Whether a full-screen ad is up on the current surface (the game refuses taps then).
bool fullScreenAdShowing();

} // namespace ghost::ads
