#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <system_error>

#include "app/Commands.h"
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
#include "sdk/advertisement/AdvertManager.h"

namespace ghost::app {

namespace {

/// Not a scene of the game: the level with a sandbox interstitial over it.
constexpr const char* INTERSTITIAL_SCENE = "Interstitial";
/// Not a scene of the game: the level with the F12 inspector over it, after a debugger action.
constexpr const char* INSPECTOR_SCENE = "Inspector";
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
    // Their stars and figures move only for show while nobody plays.
    fe.calmScenes = {"Menu", "Shop", "Map"};
    return fe;
}

struct StartScene {
    std::string scene;
    bool interstitial = false; ///< a test interstitial goes over it
    std::string pose;          ///< a showcase panel goes over it (game::Showcase)
    bool inspector = false;    ///< the F12 inspector goes over it
};

StartScene startScene() {
    std::string name = options().scene.value_or(firstScene());
    if (name == INTERSTITIAL_SCENE) return {"Game", true, {}};
    if (name == INSPECTOR_SCENE) return {"Game", false, {}, true};
    if (game::Showcase::isPose(name)) return {game::Showcase::sceneOf(name), false, name};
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

/// Shows the level-end interstitial once and lets it close, so that it has earned something.
void playOneInterstitial(sdl::FrontEnd& fe, const std::function<void()>& step) {
    const std::string placement = "levelend_it";
    constexpr int MAX_FRAMES = 900;
    bool shown = false;
    for (int i = 0; i < MAX_FRAMES && !shown; ++i) {
        if (Tarn::TARNManager::isLoadAdvertment(placement))
            shown = Tarn::TARNManager::showAdvertment(placement, ObjectRef{});
        step();
    }
    // The player closes it once its close button is active.
    for (int i = 0; i < MAX_FRAMES && fe.adSurface().fullScreenAdShowing(); ++i) {
        if (fe.adSurface().closeActive()) {
            const auto button = fe.adSurface().closeButtonRect(fe.screenSize());
            if (button) fe.adSurface().press(button->center(), fe.screenSize());
        }
        step();
    }
}

/// Opens the inspector and acts through its keys as a publisher would: chooses the level-end
/// interstitial's second unit, makes its next load fail with no fill and loads it, so the
/// picture shows the failure beside the revenue of an ad shown before.
void actInInspector(sdl::FrontEnd& fe, const std::function<void()>& step) {
    playOneInterstitial(fe, step);
    sdl::TextPanelOverlay& panel = *fe.overlay();
    if (!panel.isOpen()) panel.toggle();
    const auto inspection = Tarn::advertisement::AdvertManager::inspect();
    int32_t downs = 0;
    for (const auto& p : inspection.placements) {
        if (p.name == "levelend_it") break;
        downs += static_cast<int32_t>(p.controllers.size());
    }
    for (int32_t i = 0; i < downs + 1; ++i)
        panel.key(sdl::TextPanelOverlay::KEY_DOWN);
    panel.key('1');
    panel.key('l');
    constexpr int SETTLE_FRAMES = 150;
    for (int i = 0; i < SETTLE_FRAMES; ++i)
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
    cli.add_option(
        "--scene", options().scene,
        "Scene to start in (\"Interstitial\", \"Pause\", \"Win\", \"Lose\", \"Inspector\": the "
        "level with a test interstitial, the pause, win or lose panel or the F12 inspector over it; "
        "\"Map\": the map of days; \"Settings\": the menu with the settings panel open)");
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
    if (start.inspector) fe->setOverlay(makeAdsOverlay());
    uint64_t frames = ctx.frames.value_or(DEFAULT_SCREENSHOT_FRAMES);
    auto step = [&] {
        engine.runFrame();
        fe->adSurface().tick(engine.time().time);
    };
    for (uint64_t i = 0; i < frames && !engine.quitRequested(); ++i)
        step();
    if (!start.pose.empty()) {
        if (!game::Showcase::show(engine, start.pose)) {
            std::cerr << "ghost: cannot show the " << start.pose << " panel: its scene is not up\n";
            return EXIT_FAILED;
        }
        for (uint64_t i = 0; i < POSE_FRAMES && !engine.quitRequested(); ++i)
            step();
    }
    if (interstitial) {
        openInterstitial(*fe, step);
    }
    if (start.inspector) actInInspector(*fe, step);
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
    fe->run(ctx.frames);
    return EXIT_OK;
}

} // namespace ghost::app
