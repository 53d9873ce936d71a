#pragma once

#include <memory>
#include <string>

#include "networks/admob/RewardedAd.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::Admob {

/// An AdMob rewarded-video unit: every load replaces the rewarded ad (the client has no
/// destroy for it). Its events arrive on the client's thread and are handled on the main
/// thread.
class AdvertAdmobRewardedVideoController : public AdvertBaseController {
public:
    static constexpr const char* TAG = "AdmobRewaredController";
    static constexpr const char* TEST_UNIT_ID = "ca-app-pub-3940256099942544/1033173712";

    AdvertAdmobRewardedVideoController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug);
    ~AdvertAdmobRewardedVideoController() override;

    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// The base rule, then a rewarded ad exists and the client has it loaded.
    bool Loaded() override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// Leaves the rewarded ad in place.
    bool close() override;

    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleUserEarnedReward(const std::string& reward);
    void HandleRewardedAdClosed();

    const std::shared_ptr<ghost::admob::RewardedAd>& rewardedAd() const { return m_RewardedAd; }

private:
    std::shared_ptr<ghost::admob::RewardedAd> m_RewardedAd;
};

} // namespace Tarn::advertisement::Admob
