#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "sdk/advertisement/AdvertListener.h"

namespace studio {

/// The level-end panel: starts the SDK, and its "Continue" button shows the level-end
/// interstitial through the ad facade. Lives on the "Level End" object of the scene.
class LevelEndPanel : public ghost::Component, public Tarn::advertisement::AdvertListener {
public:
    void start() override;
    /// What the Continue button does: true when the interstitial was shown.
    bool onContinue();

    int adsShown() const { return m_shown; }
    int adsFinished() const { return m_finished; }

    void onAdShowed(int32_t type, const std::string& position) override;
    void onAdFinished(int32_t type, const std::string& position) override;

private:
    int m_shown = 0;
    int m_finished = 0;
};

inline constexpr const char* LEVEL_END_SCENE = "LevelEnd";

/// Registers the one scene of the game (a finish flag and the level-end panel) and the
/// figures it draws.
void registerScenes(ghost::Engine& engine);

} // namespace studio
