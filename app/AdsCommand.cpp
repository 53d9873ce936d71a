#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "app/AdsView.h"
#include "app/Features.h"
#include "engine/Engine.h"
#include "engine/FrameStats.h"
#include "engine/sdl/TextPanelOverlay.h"
#include "sdk/advertisement/AdvertManager.h"

namespace ghost::app {

namespace {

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
    for (const auto& line : options.json ? adsJsonLines(inspection) : adsTable(inspection))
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
        std::vector<std::string> lines = adsPanelLines(Tarn::advertisement::AdvertManager::inspect());
        if (FrameStats::enabled()) {
            lines.emplace_back();
            for (std::string& line : FrameStats::report(3))
                lines.push_back(std::move(line));
        }
        return lines;
    });
}

} // namespace ghost::app
