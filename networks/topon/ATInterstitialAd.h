#pragma once

#include "networks/topon/ATFullScreenAd.h"

namespace ghost::topon {

/// Interstitials by unit id, process-wide. Notices go to the one registered listener.
class ATInterstitialAd : public ATFullScreenAd<detail::InterstitialFormat> {};

} // namespace ghost::topon
