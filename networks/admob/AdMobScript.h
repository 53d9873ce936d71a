#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "networks/admob/BannerView.h"
#include "networks/admob/InterstitialAd.h"
#include "networks/admob/RewardedAd.h"

/// Raising AdMob events by hand while the script driver runs (networks::useScript()).
/// Each raise is handed to the client's own thread; waitForDelivery() blocks until every
/// raise so far has been handled there.
namespace ghost::admob::script {

/// The newest live ad object made for the unit, or null.
std::shared_ptr<BannerView> bannerView(const std::string& unitId);
std::shared_ptr<InterstitialAd> interstitial(const std::string& unitId);
std::shared_ptr<RewardedAd> rewardedAd(const std::string& unitId);
/// How many ad objects of any kind were made for the unit since the last reset.
size_t objectsMade(const std::string& unitId);

/// Completes start-up: every pending initialize callback runs with this status.
void completeInitialization(const std::string& statusText = "Admob: Ready");

void raiseLoaded(const std::shared_ptr<AdObject>& ad);
void raiseFailedToLoad(const std::shared_ptr<AdObject>& ad, const std::string& message);
void raiseOpening(const std::shared_ptr<AdObject>& ad);
void raiseClosed(const std::shared_ptr<AdObject>& ad);
/// Banner views and interstitials only.
void raiseLeavingApplication(const std::shared_ptr<AdObject>& ad);
void raiseFailedToShow(const std::shared_ptr<RewardedAd>& ad, const std::string& message);
void raisePaidEvent(const std::shared_ptr<AdObject>& ad, const networks::AdValue& value);
void raiseUserEarnedReward(const std::shared_ptr<RewardedAd>& ad, const Reward& reward);

/// Events handed to the client's thread and not yet started.
size_t pendingEvents();

/// False when the client's thread did not catch up within the timeout.
bool waitForDelivery(std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace ghost::admob::script
