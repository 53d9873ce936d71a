#include <iostream>

#include "LevelEndScene.h"
#include "engine/Engine.h"
#include "engine/ui/Button.h"

// Plays the scene headless: waits for the interstitial to fill, presses Continue, and lets
// the ad run to its end.
int main() {
    ghost::EngineOptions options;
    options.fixedDeltaTime = 1.0 / 60.0;
    ghost::Engine engine(std::move(options));
    studio::registerScenes(engine);
    engine.loadSceneNow(studio::LEVEL_END_SCENE);

    auto* panel = engine.findObject("Level End")->getComponent<studio::LevelEndPanel>();
    auto* button = engine.findObject("Continue Button")->getComponent<ghost::Button>();
    constexpr int MAX_FRAMES = 60 * 30;
    bool pressed = false;
    for (int frame = 0; frame < MAX_FRAMES && panel->adsFinished() == 0; ++frame) {
        engine.runFrame();
        if (!pressed && frame % 30 == 29) {
            button->click();
            pressed = panel->adsShown() > 0;
        }
    }
    std::cout << "interstitials shown: " << panel->adsShown() << ", finished: " << panel->adsFinished()
              << "\n";
    return panel->adsFinished() > 0 ? 0 : 1;
}
