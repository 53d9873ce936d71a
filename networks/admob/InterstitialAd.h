#pragma once

#include <string>

#include "networks/admob/AdTypes.h"

namespace ghost::admob {

/// A full-screen interstitial for one unit. Created with no request; loadAd fetches, show
/// puts it on screen once loaded. Events are raised on the client's own thread.
class InterstitialAd : public AdObject, public ScreenAdEvents {
public:
    explicit InterstitialAd(std::string unitId);
    ~InterstitialAd() override;

    void loadAd(const AdRequest& request);
    /// True between a *loaded* event and the ad's showing.
    bool isLoaded() const;
    void show();
    /// After destroy the ad loads nothing and raises no load outcome; an ad already on screen
    /// still reports its opening and closing, so its show is never left open.
    void destroy();
    bool isDestroyed() const;
};

} // namespace ghost::admob
