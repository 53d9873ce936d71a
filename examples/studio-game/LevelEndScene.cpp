/*
 * Builds the level-end scene and carries a press of its button through to an interstitial. The
 * button's click handler calls the panel, which shows the placement only when it is loaded and
 * passes itself as the listener, so the show and finish callbacks return to its own counters.
 * Payments and failed loads take another path, to an observer that the panel registers on start
 * and removes on destruction.
 */
#include "LevelEndScene.h"

#include <memory>

#include "FlagFigures.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/render/Figure.h"
#include "engine/ui/Button.h"
#include "sdk/TARNManager.h"
#include "sdk/advertisement/AdvertManager.h"

namespace studio {

void StudioAdObserver::onAdPaid(const Tarn::advertisement::AdPaidEvent& paid) {
    m_micros += paid.valueMicros;
    ++m_paid;
    ghost::Log::message("studio: " + paid.network + " " + paid.placement + " earned " +
                        std::to_string(paid.valueMicros) + " micro-" + paid.currency);
}

void StudioAdObserver::onAdLoadFailed(const Tarn::advertisement::AdLoadFailure& failure) {
    ++m_failures;
    ghost::Log::message("studio: " + failure.network + " did not fill " + failure.placement + " (" +
                        (failure.code.empty() ? "no code" : failure.code) + ": " + failure.message + ")");
}

LevelEndPanel::~LevelEndPanel() {
    // The manager does not own its observers: one that goes away leaves first.
    Tarn::advertisement::AdvertManager::removeObserver(&m_observer);
}

void LevelEndPanel::start() {
    // Added before init(), so the observer is already listening when the first loads begin.
    Tarn::advertisement::AdvertManager::addObserver(&m_observer);
    Tarn::TARNManager::init();
}

bool LevelEndPanel::onContinue() {
    const std::string& placement = Tarn::TARNManager::AD_LEVELEND_INTERTISITIAL;
    if (!Tarn::TARNManager::isLoadAdvertment(placement)) {
        ghost::Log::message("studio: no interstitial ready yet");
        return false;
    }
    return Tarn::TARNManager::showAdvertment(placement, gameObject().ref(), this);
}

void LevelEndPanel::onAdShowed(int32_t /*type*/, const std::string& /*position*/) {
    ++m_shown;
}

void LevelEndPanel::onAdFinished(int32_t /*type*/, const std::string& /*position*/) {
    ++m_finished;
}

void registerScenes(ghost::Engine& engine) {
    engine.figures().add(std::make_shared<FlagFigures>());
    engine.registerScene(LEVEL_END_SCENE, [](ghost::Engine& e) {
        e.createObject("Finish Flag").addComponent<ghost::Figure>(FlagFigures::FLAG, 2.0f);
        auto& root = e.createObject("Level End");
        auto& panel = root.addComponent<LevelEndPanel>();
        auto& button = e.createObject("Continue Button", &root);
        // The handler holds a reference to the panel on the button's parent object, so the panel
        // must outlive every click. The result of onContinue() is dropped here.
        button.addComponent<ghost::Button>().addClickHandler([&panel] { panel.onContinue(); });
    });
}

} // namespace studio
