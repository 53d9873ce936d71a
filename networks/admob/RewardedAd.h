#pragma once

#include <string>

#include "networks/admob/AdTypes.h"

namespace ghost::admob {

/// A rewarded video for one unit. Created with no request; loadAd fetches, show plays it
/// once loaded; the reward is granted before it closes. There is no destroy: drop the
/// object. Events are raised on the client's own thread.
class RewardedAd : public AdObject {
public:
    explicit RewardedAd(std::string unitId);
    ~RewardedAd() override;

    void loadAd(const AdRequest& request);
    /// True between a *loaded* event and the ad's showing.
    bool isLoaded() const;
    /// When not loaded, OnAdFailedToShow follows.
    void show();

    Event<AdEventArgs> OnAdLoaded;
    Event<AdFailedToLoadEventArgs> OnAdFailedToLoad;
    Event<AdEventArgs> OnAdOpening;
    Event<AdErrorEventArgs> OnAdFailedToShow;
    Event<Reward> OnUserEarnedReward;
    Event<AdEventArgs> OnAdClosed;
    /// Raised once per impression, after its opening.
    Event<AdValueEventArgs> OnPaidEvent;
};

} // namespace ghost::admob
