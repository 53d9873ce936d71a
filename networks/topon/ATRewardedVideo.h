#pragma once

#include "networks/topon/ATFullScreenAd.h"

namespace ghost::topon {

/// Rewarded videos by unit id, process-wide. Notices go to the one registered listener; the
/// reward notice comes before the closing one.
class ATRewardedVideo : public ATFullScreenAd<detail::RewardedVideoFormat> {};

} // namespace ghost::topon
