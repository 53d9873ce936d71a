#include "sdk/advertisement/Admob/AdvertAdmobRewardedVideoController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Admob {

using namespace ghost::admob;

AdvertAdmobRewardedVideoController::AdvertAdmobRewardedVideoController(Json cfgObj, OptString appName,
                                                                       OptString appDesc, bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug) {
    m_type = AdvertManager::ADTYPE_REWARDVIDEO;
    m_source = AdvertManager::ADSOURCE_ADMOB;
    m_controllerName = TAG;
    m_testid = TEST_UNIT_ID;
}

AdvertAdmobRewardedVideoController::~AdvertAdmobRewardedVideoController() = default;

bool AdvertAdmobRewardedVideoController::load(ghost::ObjectRef gameObject,
                                              AdvertControllerListener* listener) {
    AdvertBaseController::load(std::move(gameObject), listener);
    if (m_state == STATE_LOADING) return true;
    m_state = STATE_LOADING;
    const std::string unit = ID().value_or(std::string());
    m_RewardedAd = std::make_shared<RewardedAd>(unit);
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "TARNAdAdmobRewardVideoController load with " + unit);

    // Handlers run on the client's thread and hand their work to the main thread.
    const auto alive = lifetime();
    m_RewardedAd->OnAdLoaded += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleRewardedAdLoaded(); });
    };
    m_RewardedAd->OnAdFailedToLoad += [this, alive](const AdObject&, const AdFailedToLoadEventArgs& args) {
        postToMainThread(alive, [this, message = args.message] { HandleRewardedAdFailedToLoad(message); });
    };
    m_RewardedAd->OnAdOpening += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleRewardedAdOpening(); });
    };
    m_RewardedAd->OnAdFailedToShow += [this, alive](const AdObject&, const AdErrorEventArgs& args) {
        postToMainThread(alive, [this, message = args.message] { HandleRewardedAdFailedToShow(message); });
    };
    m_RewardedAd->OnUserEarnedReward += [this, alive](const AdObject&, const Reward& reward) {
        postToMainThread(alive, [this, text = reward.toString()] { HandleUserEarnedReward(text); });
    };
    m_RewardedAd->OnAdClosed += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleRewardedAdClosed(); });
    };
    m_RewardedAd->loadAd(AdRequest::Builder().build());
    baseOnRequest();
    return true;
}

bool AdvertAdmobRewardedVideoController::Loaded() {
    return AdvertBaseController::Loaded() && m_RewardedAd && m_RewardedAd->isLoaded();
}

bool AdvertAdmobRewardedVideoController::show(ghost::ObjectRef gameObject,
                                              AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    m_RewardedAd->show();
    return true;
}

bool AdvertAdmobRewardedVideoController::close() {
    AdvertBaseController::close();
    return true;
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdLoaded() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "RewardVideo onInteractionAdLoad");
    baseOnLoaded();
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToLoad(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, "RewardVideo onError message " + message);
    baseOnError(message);
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdOpening() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdShow");
    baseOnShowed();
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToShow(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, "Rewardvideo onErrorShow message " + message);
    baseOnError(message);
}

void AdvertAdmobRewardedVideoController::HandleUserEarnedReward(const std::string& reward) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdReward");
    baseOnRewarded(reward);
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdClosed() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdClosed");
    baseOnFinish(std::string("AdClosed"));
}

} // namespace Tarn::advertisement::Admob
