#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertObserver.h"

namespace studio {

/// The studio's own view of the mediation layer, beside the placement listener: what each
/// shown ad earned and which loads failed (with the network's reason code). Every call comes
/// on the main thread, so it may touch the scene.
class StudioAdObserver : public Tarn::advertisement::AdvertObserver {
public:
    void onAdPaid(const Tarn::advertisement::AdPaidEvent& paid) override;
    void onAdLoadFailed(const Tarn::advertisement::AdLoadFailure& failure) override;

    int64_t revenueMicros() const { return m_micros; }
    int paidEvents() const { return m_paid; }
    int loadFailures() const { return m_failures; }

private:
    int64_t m_micros = 0;
    int m_paid = 0;
    int m_failures = 0;
};

/// The level-end panel: starts the SDK, and its "Continue" button shows the level-end
/// interstitial through the ad facade. Lives on the "Level End" object of the scene.
class LevelEndPanel : public ghost::Component, public Tarn::advertisement::AdvertListener {
public:
    ~LevelEndPanel() override;
    /// Starts the SDK and registers the observer.
    void start() override;
    /// What the Continue button does: true when the interstitial was shown.
    bool onContinue();

    int adsShown() const { return m_shown; }
    int adsFinished() const { return m_finished; }
    const StudioAdObserver& observer() const { return m_observer; }

    void onAdShowed(int32_t type, const std::string& position) override;
    void onAdFinished(int32_t type, const std::string& position) override;

private:
    StudioAdObserver m_observer;
    int m_shown = 0;
    int m_finished = 0;
};

inline constexpr const char* LEVEL_END_SCENE = "LevelEnd";

/// Registers the one scene of the game (a finish flag and the level-end panel) and the
/// figures it draws.
void registerScenes(ghost::Engine& engine);

} // namespace studio
