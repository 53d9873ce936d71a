#pragma once

#include <string>

#include "networks/topon/ATListeners.h"
#include "networks/topon/ATTypes.h"

namespace ghost::topon {

namespace detail {
/// What tells the full-screen formats apart: their listener and the name in their operations
/// ("loadInterstitialAd", "setRewardedVideoListener").
struct InterstitialFormat {
    using Listener = ATInterstitialListener;
    static constexpr const char* NAME = "Interstitial";
};
struct RewardedVideoFormat {
    using Listener = ATRewardedVideoListener;
    static constexpr const char* NAME = "RewardedVideo";
};
} // namespace detail

/// A full-screen format by unit id, process-wide: what interstitials and rewarded videos
/// share. Notices go to the format's one registered listener, on the client's own thread.
template <class Format> class ATFullScreenAd {
public:
    using Listener = typename Format::Listener;

    /// Replaces the listener before; null unregisters. The listener is not owned.
    static void setListener(Listener* listener);
    /// Unregisters listener if it is the registered one. Once this returns, no notice is being
    /// delivered to it and none will be; call it before the listener is destroyed.
    static void removeListener(Listener* listener);

    static void loadAd(const std::string& unitId, const ATExtras& extras);
    /// True between a *loaded* notice and the ad's showing.
    static bool hasAdReady(const std::string& unitId);
    /// A unit without an ad ready reports a show failure instead.
    static void showAd(const std::string& unitId);
};

extern template class ATFullScreenAd<detail::InterstitialFormat>;
extern template class ATFullScreenAd<detail::RewardedVideoFormat>;

} // namespace ghost::topon
