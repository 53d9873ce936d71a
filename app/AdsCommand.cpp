#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Features.h"
#include "engine/Engine.h"
#include "engine/sdl/TextPanelOverlay.h"
#include "game/Adcontrol.h"
#include "sdk/AdvertInspectorText.h"
#include "sdk/advertisement/AdvertManager.h"

namespace ghost::app {

namespace {

/// The placements the game asks for; a configured one outside this list is never requested.
const std::vector<std::string>& askedPlacements() {
    static const std::vector<std::string> asked{game::Adcontrol::INTERSTITIAL_PLACEMENT,
                                                game::Adcontrol::BANNER_PLACEMENT,
                                                game::Adcontrol::REWARDVIDEO_PLACEMENT};
    return asked;
}

struct AdsOptions {
    double seconds = 5.0;
    bool json = false;
};

/// Starts the game as a launch does, headless, and gives the start-up placements their time
/// on simulated frames, so the answer comes at once and the same each run.
int printAds(AppContext& ctx, const AdsOptions& options) {
    Engine& engine = *ctx.engine;
    engine.loadSceneNow(firstScene());
    while (engine.time().time < options.seconds && !engine.quitRequested())
        engine.runFrame();
    const auto inspection = Tarn::advertisement::AdvertManager::inspect();
    for (const auto& line :
         options.json ? adsJsonLines(inspection, askedPlacements()) : adsTable(inspection, askedPlacements()))
        std::cout << line << '\n';
    return inspection.ready ? 0 : 1;
}

} // namespace

void addAdsCommand(CLI::App& cli, AppContext& ctx) {
    auto* ads = cli.add_subcommand(
        "ads", "Start the SDK headless, let the start-up placements load, then print what the mediation "
               "layer holds: every placement's controllers and the level-end pacing");
    auto options = std::make_shared<AdsOptions>();
    ads->add_option("--seconds", options->seconds,
                    "Simulated seconds the placements have to load (default 5)")
        ->check(CLI::Range(0.0, 3600.0));
    ads->add_flag("--json", options->json, "JSON lines instead of the table, for scripts");
    ads->fallthrough();
    ads->callback([&ctx, options] {
        ctx.headless = true;
        ctx.command = [options](AppContext& context) { return printAds(context, *options); };
    });
}

std::unique_ptr<sdl::TextPanelOverlay> makeAdsOverlay() {
    return std::make_unique<sdl::TextPanelOverlay>("Mediation inspector (F12 closes)", [] {
        return adsPanelLines(Tarn::advertisement::AdvertManager::inspect(), askedPlacements());
    });
}

} // namespace ghost::app
