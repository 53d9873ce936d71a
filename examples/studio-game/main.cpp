#include <iostream>
#include <string>

#include "LevelEndScene.h"
#include "engine/Engine.h"
#include "engine/ui/Button.h"

// Plays the scene headless: waits for the interstitial to fill, presses Continue, and lets
// the ad run to its end.
int main() {
    // The studio's game is its own program, with its own identifier and data folder.
    const ghost::ProductIdentity product{"studio-game", "com.example.studiogame", "1.0.0"};
    if (const std::string why = product.problem(); !why.empty()) {
        std::cerr << "studio-game: refusing to start: " << why << "\n";
        return 2;
    }
    ghost::EngineOptions options;
    options.app = ghost::ApplicationConfig::forProduct(product);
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
              << ", revenue: " << panel->observer().revenueMicros() << " micros from "
              << panel->observer().paidEvents() << " paid events\n";
    return panel->adsFinished() > 0 ? 0 : 1;
}
