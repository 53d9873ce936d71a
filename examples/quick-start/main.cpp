// The quick start's game (docs/quick-start.md quotes this file whole): an engine under the
// game's own name, the SDK started, one analytics event and one level-end interstitial.
#include <iostream>
#include <string>

#include "engine/Engine.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNReport.h"
#include "sdk/advertisement/AdvertListener.h"

// Told of the interstitial's events, inside engine.runFrame() on the engine's thread.
class Interstitial : public Tarn::advertisement::AdvertListener {
public:
    void onAdLoaded(int32_t /*type*/, const std::string& /*position*/) override { loaded = true; }
    void onAdShowed(int32_t /*type*/, const std::string& position) override {
        std::cout << "showing " << position << "\n";
    }
    void onAdFinished(int32_t /*type*/, const std::string& /*position*/) override { finished = true; }
    bool loaded = false;
    bool finished = false;
};

int main() {
    // Who the game is: its data lands in ~/.local/share/my-game, never in another game's.
    ghost::EngineOptions options;
    options.app = ghost::ApplicationConfig::forProduct({"my-game", "com.example.mygame", "0.1.0"});
    // The SDK's files (gbcfg.json, adcfg.json, the texts), as the package installed them.
    options.app.assetsDir = MY_GAME_ASSETS_DIR;
    options.app.resourcesDir = MY_GAME_ASSETS_DIR;
    options.fixedDeltaTime = 1.0 / 60.0;
    ghost::Engine engine(std::move(options));

    Tarn::TARNManager::init();
    Tarn::TARNReport::reportEvent("first_start", {{"source", "quick-start"}});

    // init() started loading every placement; this names the listener of the level-end one.
    const std::string& placement = Tarn::TARNManager::AD_LEVELEND_INTERTISITIAL;
    Interstitial ad;
    Tarn::TARNManager::loadAdvertment(placement, ghost::ObjectRef{}, &ad);
    bool shown = false;
    for (int frame = 0; frame < 60 * 30 && !ad.finished; ++frame) {
        engine.runFrame();
        if (ad.loaded && !shown)
            shown = Tarn::TARNManager::showAdvertment(placement, ghost::ObjectRef{}, &ad);
    }
    std::cout << (ad.finished ? "the interstitial ran to its end\n" : "no interstitial filled\n");
    return ad.finished ? 0 : 1;
}
