#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <system_error>

#include "app/Features.h"
#include "app/Product.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/ads/AdSurface.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/SdlAdSurface.h"
#include "engine/sdl/TextPanelOverlay.h"
#include "game/GameManager.h"
#include "game/Showcase.h"
#include "sdk/TARNManager.h"

namespace ghost::app {

namespace {

/// Not a scene of the game: the level with a sandbox interstitial over it.
constexpr const char* INTERSTITIAL_SCENE = "Interstitial";
constexpr uint64_t DEFAULT_SCREENSHOT_FRAMES = 60;
/// Frames a showcase panel (pause, win) is given to rise into place. [Units: frames]
constexpr uint64_t POSE_FRAMES = 30;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::optional<std::string> screenshot;
    std::optional<std::string> scene;
    std::optional<std::string> font;
    std::optional<int32_t> level; ///< the day a screenshot shows, 1-based
    bool sizeGiven = false;
};

WindowOptions& options() {
    static WindowOptions o;
    return o;
}

sdl::FrontEndOptions frontEndOptions() {
    sdl::FrontEndOptions fe;
    fe.title = WINDOW_TITLE;
    fe.width = options().width;
    fe.height = options().height;
    fe.restoreWindow = !options().sizeGiven;
    if (options().font) fe.font = *options().font;
    return fe;
}

struct StartScene {
    std::string scene;
    bool interstitial = false; ///< a test interstitial goes over it
    std::string pose;          ///< a showcase panel goes over it (game::Showcase)
};

StartScene startScene() {
    std::string name = options().scene.value_or(firstScene());
    if (name == INTERSTITIAL_SCENE) return {"Game", true, {}};
    if (game::Showcase::isPose(name)) return {"Game", false, name};
    return {name, false, {}};
}

/// Shows another day in a screenshot and puts the stored progress back as it was.
class ShownLevel {
public:
    ShownLevel(PreferenceStore& store, std::optional<int32_t> day) : m_store(store) {
        if (!day) return;
        m_active = true;
        if (store.hasKey(game::GameManager::LEVEL_KEY))
            m_kept = store.getInt(game::GameManager::LEVEL_KEY, 0);
        store.setInt(game::GameManager::LEVEL_KEY, *day - 1);
    }
    ~ShownLevel() {
        if (!m_active) return;
        if (m_kept)
            m_store.setInt(game::GameManager::LEVEL_KEY, *m_kept);
        else
            m_store.deleteKey(game::GameManager::LEVEL_KEY);
        m_store.flush();
    }
    ShownLevel(const ShownLevel&) = delete;
    ShownLevel& operator=(const ShownLevel&) = delete;

private:
    PreferenceStore& m_store;
    bool m_active = false;
    std::optional<int32_t> m_kept;
};

/// Shows the level-end interstitial through the SDK as a won level would, once its sandbox
/// network has filled it; a plain test ad when none fills in time. step runs one frame.
void openInterstitial(sdl::FrontEnd& fe, const std::function<void()>& step) {
    const std::string placement = "levelend_it";
    constexpr int MAX_FRAMES = 600;
    constexpr int CHECK_EVERY = 30;
    for (int i = 0; i < MAX_FRAMES && !fe.adSurface().fullScreenAdShowing(); ++i) {
        if (i % CHECK_EVERY == 0 && Tarn::TARNManager::isLoadAdvertment(placement))
            Tarn::TARNManager::showAdvertment(placement, ObjectRef{});
        step();
    }
    if (!fe.adSurface().fullScreenAdShowing()) {
        Log::warning("screenshot: no sandbox interstitial filled in time; showing a plain test ad");
        ads::FullScreenAd ad;
        ad.network = "AdMob";
        ad.unitId = "sandbox/" + placement;
        ads::currentSurface().showFullScreen(std::move(ad));
    }
    step();
}

bool loadStartScene(Engine& engine, const std::string& name) {
    if (!engine.hasScene(name)) {
        std::cerr << "ghost: unknown scene " << name << "\n";
        return false;
    }
    // Through the first scene, as a launch goes, so the SDK has started when the named scene
    // opens.
    const std::string first = firstScene();
    if (name != first && engine.hasScene(first)) {
        engine.loadSceneNow(first);
        engine.runFrame();
    }
    engine.loadSceneNow(name);
    return true;
}

} // namespace

void addWindowOptions(CLI::App& cli, AppContext& ctx) {
    cli.add_option_function<std::string>(
           "--window",
           [](const std::string& text) {
               std::smatch m;
               static const std::regex shape("^([0-9]{2,5})x([0-9]{2,5})$");
               if (!std::regex_match(text, m, shape))
                   throw CLI::ValidationError("--window", "expected WxH, e.g. 1280x720");
               int w = std::stoi(m[1]), h = std::stoi(m[2]);
               if (w < 160 || h < 160 || w > 8192 || h > 8192)
                   throw CLI::ValidationError("--window", "each side must be 160 to 8192 pixels");
               options().width = w;
               options().height = h;
               options().sizeGiven = true;
           },
           "Window or picture size in pixels, e.g. 1280x720 or 720x1280")
        ->type_name("WxH");
    // A picture is made frame by frame at a fixed step, like a headless run, so it comes out
    // the same every time.
    auto* screenshot = cli.add_option_function<std::string>(
                              "--screenshot",
                              [&ctx](const std::string& file) {
                                  options().screenshot = file;
                                  ctx.headless = true;
                              },
                              "Render off screen and write a PNG picture to FILE, then exit")
                           ->check(writableFileInExistingFolder());
    cli.add_option("--scene", options().scene,
                   "Scene to start in (\"Interstitial\", \"Pause\", \"Win\", \"Lose\": the level with a "
                   "test interstitial, the pause, win or lose panel over it)");
    cli.add_option("--level", options().level,
                   "Day a screenshot shows (1: the first level); the stored progress is kept")
        ->check(CLI::Range(1, 1000000))
        ->needs(screenshot);
    cli.add_option("--font", options().font,
                   "TrueType font for the texts (default: GHOST_FONT, then the system's)");
}

std::optional<int> runScreenshot(AppContext& ctx) {
    if (!options().screenshot) return std::nullopt;
    Engine& engine = *ctx.engine;
    const ShownLevel shown(engine.preferences(), options().level);
    auto fe = sdl::FrontEnd::openOffscreen(engine, frontEndOptions());
    const StartScene start = startScene();
    const bool interstitial = start.interstitial;
    if (!fe || !loadStartScene(engine, start.scene)) return EXIT_FAILED;
    uint64_t frames = ctx.frames.value_or(DEFAULT_SCREENSHOT_FRAMES);
    auto step = [&] {
        engine.runFrame();
        fe->adSurface().tick(engine.time().time);
    };
    for (uint64_t i = 0; i < frames && !engine.quitRequested(); ++i)
        step();
    if (!start.pose.empty()) {
        if (!game::Showcase::show(engine, start.pose)) {
            std::cerr << "ghost: cannot show the " << start.pose << " panel: no level is being played\n";
            return EXIT_FAILED;
        }
        for (uint64_t i = 0; i < POSE_FRAMES && !engine.quitRequested(); ++i)
            step();
    }
    if (interstitial) {
        openInterstitial(*fe, step);
    }
    fe->draw();
    const std::filesystem::path file = *options().screenshot;
    if (!fe->savePng(file)) return EXIT_FAILED;
    Log::message("screenshot: wrote " + *options().screenshot + " (" + std::to_string(options().width) + "x" +
                 std::to_string(options().height) + ", scene " + options().scene.value_or(start.scene) + ")");
    return EXIT_OK;
}

std::optional<int> runWindowed(AppContext& ctx) {
    Engine& engine = *ctx.engine;
    auto fe = sdl::FrontEnd::openWindow(engine, frontEndOptions());
    if (!fe) return std::nullopt;
    fe->setOverlay(makeAdsOverlay());
    const StartScene start = startScene();
    if (!loadStartScene(engine, start.scene)) return EXIT_FAILED;
    if (start.interstitial) openInterstitial(*fe, [&] { fe->step(); });
    if (!start.pose.empty()) {
        fe->step();
        game::Showcase::show(engine, start.pose);
    }
    if (ctx.frames) {
        for (uint64_t i = 0; i < *ctx.frames && fe->step(); ++i) {
        }
    } else {
        fe->run();
    }
    return EXIT_OK;
}

} // namespace ghost::app
