#pragma once

#include <string>

#include "engine/Component.h"

namespace ghost::game {

/// The game's ad glue: one surviving component that starts the SDK once per run and keeps the
/// level-end interstitial loaded. A copy in a later scene removes its own scene object.
class Adcontrol : public Component {
public:
    static inline const std::string BANNER_PLACEMENT = "banner_position";
    static inline const std::string INTERSTITIAL_PLACEMENT = "levelend_it";
    static inline const std::string REWARDVIDEO_PLACEMENT = "gethint_rv";

    /// The surviving component; none before the first one was created.
    static ComponentRef<Adcontrol> instance;

    void awake() override;
    void start() override;

    void RequestInterstitial();
    void RequestBanner();
    void RequestRewardBasedVideo();
    /// Shows are left to the level lifecycle; these exist for scene bindings only.
    void ShowInterstitial() {}
    void ShowRewardBasedVideo() {}

private:
    bool m_duplicate = false;
};

} // namespace ghost::game
