#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "networks/topon/ATListeners.h"

/// Raising TopOn notices by hand while the script driver runs (networks::useScript()). The
/// notice runs on the client's own thread with the listener registered at that moment
/// (nothing happens when none is); waitForDelivery() blocks until every raise so far ran.
///
///   topon::script::raiseInterstitial([](auto& l) { l.onInterstitialLoaded("unit"); });
namespace ghost::topon::script {

void raiseBanner(std::function<void(ATBannerListener&)> notice);
void raiseInterstitial(std::function<void(ATInterstitialListener&)> notice);
void raiseRewardedVideo(std::function<void(ATRewardedVideoListener&)> notice);

/// What hasAdReady answers for a unit while the script runs (false until set).
void setAdReady(const std::string& unitId, bool ready);

/// Events handed to the client's thread and not yet started.
size_t pendingEvents();

/// False when the client's thread did not catch up within the timeout.
bool waitForDelivery(std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace ghost::topon::script
