/*
 * Declares the rewarded-video variant of the full-screen controller: it fills in how an ad is
 * made, tested and shown, and handles the failed-show and reward events on the main thread.
 */
#pragma once

#include <memory>
#include <string>

#include "networks/admob/RewardedAd.h"
#include "sdk/advertisement/Admob/AdvertAdmobFullScreenController.h"

namespace Tarn::advertisement::Admob {

/// An AdMob rewarded-video unit: every load replaces the rewarded ad (the client has no
/// destroy for it).
class AdvertAdmobRewardedVideoController : public AdvertAdmobFullScreenController {
public:
    static constexpr const char* TAG = "AdmobRewaredController";
    static constexpr const char* TEST_UNIT_ID = "ca-app-pub-3940256099942544/1033173712";

    AdvertAdmobRewardedVideoController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertAdmobRewardedVideoController() override;

    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleUserEarnedReward(const std::string& reward);

    const std::shared_ptr<ghost::admob::RewardedAd>& rewardedAd() const { return m_RewardedAd; }

private:
    void makeAd(const std::string& unit) override;
    bool adLoaded() const override;
    void showAd() override;

    // Null until the first load. A copy taken through rewardedAd() keeps an old ad object alive
    // after a later load replaces it here.
    std::shared_ptr<ghost::admob::RewardedAd> m_RewardedAd;
};

} // namespace Tarn::advertisement::Admob
