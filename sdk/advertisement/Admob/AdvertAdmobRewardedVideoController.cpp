/*
 * Creates, requests and shows rewarded-video ads for the full-screen base and adds two events of
 * its own: a failed show and an earned reward. Both are posted to the main thread, where their
 * handlers log and hand over to baseOnError() and baseOnRewarded().
 */
#include "sdk/advertisement/Admob/AdvertAdmobRewardedVideoController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Admob {

using namespace ghost::admob;

namespace {
constexpr AdvertAdmobFullScreenController::Texts TEXTS{
    "TARNAdAdmobRewardVideoController load with ", "RewardVideo onInteractionAdLoad",
    "RewardVideo onError message ", "Rewardvideo onAdShow", "Rewardvideo onAdClosed"};
} // namespace

AdvertAdmobRewardedVideoController::AdvertAdmobRewardedVideoController(Json cfgObj, OptString appName,
                                                                       OptString appDesc, bool ifDebug)
    : AdvertAdmobFullScreenController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                                      AdvertManager::ADTYPE_REWARDVIDEO, TAG, TEST_UNIT_ID, TEXTS) {}

AdvertAdmobRewardedVideoController::~AdvertAdmobRewardedVideoController() = default;

void AdvertAdmobRewardedVideoController::makeAd(const std::string& unit) {
    m_RewardedAd = std::make_shared<RewardedAd>(unit);
    wire(*m_RewardedAd);
    const auto alive = lifetime();
    m_RewardedAd->OnAdFailedToShow += [this, alive](const AdObject&, const AdErrorEventArgs& args) {
        postToMainThread(alive, [this, message = args.message] { HandleRewardedAdFailedToShow(message); });
    };
    // The reward is turned into text on the client's thread, so the posted work owns its string
    // and needs nothing from the event's argument later.
    m_RewardedAd->OnUserEarnedReward += [this, alive](const AdObject&, const Reward& reward) {
        postToMainThread(alive, [this, text = reward.toString()] { HandleUserEarnedReward(text); });
    };
    m_RewardedAd->loadAd(AdRequest::Builder().build());
}

bool AdvertAdmobRewardedVideoController::adLoaded() const {
    return m_RewardedAd && m_RewardedAd->isLoaded();
}

void AdvertAdmobRewardedVideoController::showAd() {
    m_RewardedAd->show();
}

// With no load outstanding, baseOnError() treats this as a failed show, so the observers get no
// onAdLoadFailed.
void AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToShow(const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "Rewardvideo onErrorShow message " + message);
    baseOnError(message);
}

// Earning the reward does not end the show; the closed event does, through baseOnFinish(). The
// text reaches the listener but not the analytics event.
void AdvertAdmobRewardedVideoController::HandleUserEarnedReward(const std::string& reward) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Rewardvideo onAdReward");
    baseOnRewarded(reward);
}

} // namespace Tarn::advertisement::Admob
