#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "LevelEndScene.h"
#include "engine/Engine.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/TextPanelOverlay.h"
#include "engine/ui/Button.h"
#include "sdk/AdvertPanelText.h"
#include "sdk/TARNManager.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {

// The SDK's own files (gbcfg.json, adcfg.json, the texts) as the installed package laid them
// down; a folder of the game's own beside the program (share/studio-game/assets) wins.
#ifndef STUDIO_SDK_ASSETS_DIR
#define STUDIO_SDK_ASSETS_DIR "assets"
#endif

constexpr const char* USAGE =
    "usage: studio-game [--assets DIR] [--data-dir DIR] [--window | --screenshot FILE] [--frames N] "
    "[--inspector]";

struct Arguments {
    std::filesystem::path assets;
    std::filesystem::path dataDir;
    bool window = false;
    std::optional<int> frames;
    bool inspector = false; ///< the F12 inspector open from the start
    std::filesystem::path screenshot;
    bool ok = true;
};

Arguments parseArguments(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc && args.ok; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--assets" && hasValue) {
            args.assets = argv[++i];
        } else if (arg == "--data-dir" && hasValue) {
            args.dataDir = argv[++i];
        } else if (arg == "--screenshot" && hasValue) {
            args.screenshot = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            const std::string_view text = argv[++i];
            int n = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            args.ok = ec == std::errc() && end == text.data() + text.size() && n > 0;
            args.frames = n;
        } else if (arg == "--window") {
            args.window = true;
        } else if (arg == "--inspector") {
            args.inspector = true;
        } else {
            args.ok = false;
        }
    }
    // The window's options mean nothing headless; a picture is drawn off screen, in no window.
    const bool drawn = args.window || !args.screenshot.empty();
    if ((!drawn && (args.frames || args.inspector)) || (args.window && !args.screenshot.empty()))
        args.ok = false;
    if (!args.ok) std::cerr << "studio-game: bad arguments (" << USAGE << ")\n";
    return args;
}

std::filesystem::path assetsFolder(const Arguments& args, const ghost::ApplicationConfig& app) {
    if (!args.assets.empty()) return args.assets;
    std::error_code ec;
    if (std::filesystem::exists(app.assetsDir / "gbcfg.json", ec)) return app.assetsDir;
    return STUDIO_SDK_ASSETS_DIR;
}

// The SDK's mediation inspector, the same panel the publisher's game opens with F12.
std::unique_ptr<ghost::sdl::TextPanelOverlay> inspector() {
    return std::make_unique<ghost::sdl::TextPanelOverlay>("Mediation inspector (F12 closes)", [] {
        return Tarn::advertisement::adsPanelLines(Tarn::advertisement::AdvertManager::inspect(),
                                                  {Tarn::TARNManager::AD_LEVELEND_INTERTISITIAL});
    });
}

// In the window: the player presses Continue. With --frames the run is bounded and presses it
// once the interstitial filled; a picture (--screenshot) is drawn off screen the same way.
int runDrawn(ghost::Engine& engine, const Arguments& args, studio::LevelEndPanel& panel,
             ghost::Button& button) {
    ghost::sdl::FrontEndOptions window;
    window.title = "Studio Game";
    auto frontEnd = args.window ? ghost::sdl::FrontEnd::openWindow(engine, window)
                                : ghost::sdl::FrontEnd::openOffscreen(engine, window);
    if (!frontEnd) {
        std::cerr << "studio-game: "
                  << (args.window ? "no display to open a window on" : "no picture to draw on") << "\n";
        return 1;
    }
    frontEnd->setOverlay(inspector());
    if (args.inspector) frontEnd->overlay()->toggle();
    if (args.window && !args.frames) {
        frontEnd->run();
        return 0;
    }
    constexpr int DEFAULT_FRAMES = 240;
    const int frames = args.frames.value_or(DEFAULT_FRAMES);
    // Asked twice a second: each ask of an ad that is not ready starts its load again.
    for (int frame = 0; frame < frames && frontEnd->step(); ++frame) {
        if (panel.adsShown() == 0 && frame % 30 == 29) button.click();
    }
    std::cout << "interstitials shown: " << panel.adsShown() << "\n";
    if (args.inspector) std::cout << "inspector lines: " << frontEnd->overlay()->lines().size() << "\n";
    if (!args.screenshot.empty()) {
        if (!frontEnd->savePng(args.screenshot)) {
            std::cerr << "studio-game: the picture was not written to " << args.screenshot.string() << "\n";
            return 1;
        }
        std::cout << "screenshot: " << args.screenshot.string() << "\n";
    }
    return 0;
}

// Headless: waits for the interstitial to fill, presses Continue, and lets the ad run to its end.
int runHeadless(ghost::Engine& engine, studio::LevelEndPanel& panel, ghost::Button& button) {
    constexpr int MAX_FRAMES = 60 * 30;
    bool pressed = false;
    for (int frame = 0; frame < MAX_FRAMES && panel.adsFinished() == 0; ++frame) {
        engine.runFrame();
        if (!pressed && frame % 30 == 29) {
            button.click();
            pressed = panel.adsShown() > 0;
        }
    }
    std::cout << "interstitials shown: " << panel.adsShown() << ", finished: " << panel.adsFinished()
              << ", revenue: " << panel.observer().revenueMicros() << " micros from "
              << panel.observer().paidEvents() << " paid events\n";
    return panel.adsFinished() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv);
    if (!args.ok) return 2;
    // The studio's game is its own program, with its own identifier and data folder.
    const ghost::ProductIdentity product{"studio-game", "com.example.studiogame", "1.0.0"};
    if (const std::string why = product.problem(); !why.empty()) {
        std::cerr << "studio-game: refusing to start: " << why << "\n";
        return 2;
    }
    ghost::EngineOptions options;
    options.app = ghost::ApplicationConfig::forProduct(product);
    options.app.assetsDir = assetsFolder(args, options.app);
    options.app.resourcesDir = options.app.assetsDir;
    if (!args.dataDir.empty()) options.app.useOneFolder(args.dataDir);
    // Without the SDK's configuration every placement would be missing; say so once instead.
    std::error_code ec;
    if (!std::filesystem::exists(options.app.assetsDir / "gbcfg.json", ec)) {
        std::cerr << "studio-game: no gbcfg.json in " << options.app.assetsDir.string()
                  << "; pass --assets with the SDK's assets folder\n";
        return 1;
    }
    // Frame time follows the clock only in an open-ended window; a bounded run repeats.
    if (!args.window || args.frames) options.fixedDeltaTime = 1.0 / 60.0;
    ghost::Engine engine(std::move(options));
    studio::registerScenes(engine);
    engine.loadSceneNow(studio::LEVEL_END_SCENE);

    auto* panel = engine.findObject("Level End")->getComponent<studio::LevelEndPanel>();
    auto* button = engine.findObject("Continue Button")->getComponent<ghost::Button>();
    const bool drawn = args.window || !args.screenshot.empty();
    return drawn ? runDrawn(engine, args, *panel, *button) : runHeadless(engine, *panel, *button);
}
