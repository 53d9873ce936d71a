/*
 * Starts the SDK from the one component that holds the instance, and passes ad requests on by
 * placement name. awake() settles ownership first, and start() relies on its answer.
 */
#include "game/Adcontrol.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "game/SurvivingInstance.h"
#include "sdk/TARNManager.h"

namespace ghost::game {

ComponentRef<Adcontrol> Adcontrol::instance;

void Adcontrol::awake() {
    m_duplicate = !claimInstance(instance, *this, "game.Adcontrol");
}

void Adcontrol::start() {
    // A copy that removes itself must not touch the SDK on its way out.
    if (m_duplicate) return;
    engine().dontDestroyOnLoad(gameObject());
    // The SDK is initialised before the first request, which goes through the same manager.
    Tarn::TARNManager::init();
    RequestInterstitial();
}

void Adcontrol::RequestInterstitial() {
    Tarn::TARNManager::loadAdvertmentIfNot(INTERSTITIAL_PLACEMENT, gameObject().ref());
}

void Adcontrol::RequestBanner() {
    Tarn::TARNManager::loadAdvertmentIfNot(BANNER_PLACEMENT, gameObject().ref());
}

void Adcontrol::RequestRewardBasedVideo() {
    Tarn::TARNManager::loadAdvertmentIfNot(REWARDVIDEO_PLACEMENT, gameObject().ref());
}

} // namespace ghost::game
