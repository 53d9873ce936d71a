#pragma once

#include <string>

#include "networks/topon/ATTypes.h"

namespace ghost::topon {

/// Receives every banner notice, for every banner unit, on the client's own thread. The
/// default of each notice ignores it.
class ATBannerListener {
public:
    virtual ~ATBannerListener() = default;
    virtual void onBannerLoaded(const std::string& /*unitId*/) {}
    virtual void onBannerLoadFailed(const std::string& /*unitId*/, const std::string& /*code*/,
                                    const std::string& /*message*/) {}
    virtual void onBannerImpression(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onBannerClicked(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onBannerAutoRefreshed(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onBannerAutoRefreshFailed(const std::string& /*unitId*/, const std::string& /*code*/,
                                           const std::string& /*message*/) {}
    virtual void onBannerClosed(const std::string& /*unitId*/) {}
    virtual void onBannerCloseButtonTapped(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
};

/// Receives every interstitial notice, for every interstitial unit, on the client's thread.
class ATInterstitialListener {
public:
    virtual ~ATInterstitialListener() = default;
    virtual void onInterstitialLoaded(const std::string& /*unitId*/) {}
    virtual void onInterstitialLoadFailed(const std::string& /*unitId*/, const std::string& /*code*/,
                                          const std::string& /*message*/) {}
    virtual void onInterstitialShown(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onInterstitialFailedToShow(const std::string& /*unitId*/) {}
    virtual void onInterstitialClosed(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onInterstitialClicked(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onInterstitialVideoStarted(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onInterstitialVideoEnded(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onInterstitialVideoFailed(const std::string& /*unitId*/, const std::string& /*code*/,
                                           const std::string& /*message*/) {}
};

/// Receives every rewarded-video notice, for every rewarded unit, on the client's thread.
class ATRewardedVideoListener {
public:
    virtual ~ATRewardedVideoListener() = default;
    virtual void onRewardedVideoLoaded(const std::string& /*unitId*/) {}
    virtual void onRewardedVideoLoadFailed(const std::string& /*unitId*/, const std::string& /*code*/,
                                           const std::string& /*message*/) {}
    virtual void onRewardedVideoPlayStarted(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onRewardedVideoPlayEnded(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onRewardedVideoPlayFailed(const std::string& /*unitId*/, const std::string& /*code*/,
                                           const std::string& /*message*/) {}
    virtual void onRewardedVideoClosed(const std::string& /*unitId*/, bool /*rewarded*/,
                                       const ATCallbackInfo& /*info*/) {}
    virtual void onRewardedVideoClicked(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
    virtual void onRewardedVideoReward(const std::string& /*unitId*/, const ATCallbackInfo& /*info*/) {}
};

} // namespace ghost::topon
