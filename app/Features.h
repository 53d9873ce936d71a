#pragma once

#include <memory>
#include <string>

#include "app/AppContext.h"

namespace CLI {
class App;
}
namespace ghost::sdl {
class TextPanelOverlay;
}

namespace ghost::app {

// Each feature of the executable lives in its own file; main only calls these hooks.
// add*: register options or subcommands before parsing; a subcommand sets ctx.command from
// its parse callback. run*: called after the engine is made; true when the feature ran and
// main should end.

/// `events [--last N]`: prints the recorded analytics events.
void addEventsCommand(CLI::App& cli, AppContext& ctx);
/// `refresh-config`, and the global flags `--config-service URL`, `--feedback-email ADDRESS`.
void addRefreshCommand(CLI::App& cli, AppContext& ctx);

/// `config check FILE...`: checks configurations as the SDK reads them.
void addConfigCommand(CLI::App& cli, AppContext& ctx);
/// `config-service --root DIR [--port P] [--bind ADDR]`: serves configurations to the remote refresh.
void addConfigService(CLI::App& cli, AppContext& ctx);
/// `ads [--seconds N] [--json]`: the mediation layer's picture after a headless start.
void addAdsCommand(CLI::App& cli, AppContext& ctx);
/// The window's mediation inspector (F12): the `ghost ads` picture, live.
std::unique_ptr<sdl::TextPanelOverlay> makeAdsOverlay();
/// `--version`, `--verbose`, `--quiet` (the console shows warnings and errors by default) and
/// the help's closing notes. Registered first, so the console is quiet from the start.
void addDesktopOptions(CLI::App& cli, AppContext& ctx);

/// Registers the game's scenes with the engine.
void registerGame(Engine& engine);
/// The scene the game starts in.
std::string firstScene();

void addAutoplayOptions(CLI::App& cli, AppContext& ctx);
/// False when autoplay was not asked for.
bool runAutoplay(AppContext& ctx);

/// `--window WxH`, `--screenshot FILE`, `--scene NAME`.
void addWindowOptions(CLI::App& cli, AppContext& ctx);
bool runScreenshot(AppContext& ctx);
/// False when no window could be opened; main then runs headless.
bool runWindowed(AppContext& ctx);

} // namespace ghost::app
