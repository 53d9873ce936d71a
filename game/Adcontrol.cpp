#include "game/Adcontrol.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ProcessState.h"
#include "sdk/TARNManager.h"

namespace ghost::game {

ComponentRef<Adcontrol> Adcontrol::instance;

void Adcontrol::awake() {
    ProcessState::addResetHook("game.Adcontrol", [] { Adcontrol::instance.reset(); });
    if (instance && instance.get() != this) {
        m_duplicate = true;
        engine().destroy(gameObject());
        return;
    }
    instance = ComponentRef<Adcontrol>(std::static_pointer_cast<Adcontrol>(shared_from_this()));
}

void Adcontrol::start() {
    // A copy that removes itself must not touch the SDK on its way out.
    if (m_duplicate) return;
    engine().dontDestroyOnLoad(gameObject());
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
