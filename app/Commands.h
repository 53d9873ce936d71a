#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/AppContext.h"

namespace CLI {
class App;
class Validator;
} // namespace CLI
namespace ghost::sdl {
class TextPanelOverlay;
}

namespace ghost::app {

// The executable's commands and run modes, each in its own file; main only calls these hooks.
// add*: register options or subcommands before parsing; a subcommand sets ctx.command from
// its parse callback. run*: called after the engine is made; the exit status when the
// run mode ran and main should end, no value when it did not run.

/// Exit statuses of every command (README.md and --help list them).
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;    ///< the run could not do what was asked
constexpr int EXIT_USAGE = 2;     ///< a bad argument, or a folder an option names is missing
constexpr int EXIT_DATA_BUSY = 3; ///< another run holds the data folder, or it cannot be locked

/// A file to be written in a folder that exists: no folder is created for it, and an existing
/// target that is not a regular file (a folder, a device) is refused.
const CLI::Validator& writableFileInExistingFolder();
/// text as a whole number from 0 to 2^64-1, with no sign or blank; otherwise throws the parse
/// error that names option.
std::uint64_t parseWholeNumber(const std::string& option, const std::string& text);

/// `events [--last N]`: prints the recorded analytics events.
void addEventsCommand(CLI::App& cli, AppContext& ctx);
/// `report [--db FILE | --clickhouse URL] [--since DAY] [--until DAY] --out FILE`: one HTML page
/// of figures from an event store (the data folder's events.db by default).
void addReportCommand(CLI::App& cli, AppContext& ctx);
/// `refresh-config`, and the global flags `--config-service URL`, `--feedback-email ADDRESS`.
void addRefreshCommand(CLI::App& cli, AppContext& ctx);

/// `--analytics-service URL`, `--analytics-key KEY`.
void addAnalyticsOptions(CLI::App& cli, AppContext& ctx);
/// Ends the analytics uploads of the run; a headless run first sends what it can for a few
/// seconds, so a bot's run against a collector leaves nothing waiting.
void finishAnalytics(AppContext& ctx);

/// `config check FILE...`: checks configurations as the SDK reads them.
void addConfigCommand(CLI::App& cli, AppContext& ctx);
/// `config-service --root DIR [--port P] [--bind ADDR] [--threads N]`: serves configurations to the remote
/// refresh.
void addConfigServiceCommand(CLI::App& cli, AppContext& ctx);
/// `collect [--port P] [--bind ADDR] [--db FILE | --clickhouse URL] [--key KEY]`: the analytics collector.
void addCollectCommand(CLI::App& cli, AppContext& ctx);
/// `ads [--seconds N] [--json]`: the mediation layer's picture after a headless start.
void addAdsCommand(CLI::App& cli, AppContext& ctx);
/// The window's mediation inspector (F12): the `ghost ads` picture, live.
std::unique_ptr<sdl::TextPanelOverlay> makeAdsOverlay();
/// `--version`, `--verbose`, `--quiet` (the console shows warnings and errors by default) and
/// the help's closing notes. Registered first, so the console is quiet from the start.
void addDesktopOptions(CLI::App& cli, AppContext& ctx);
/// After every command is added: a command's own help ends with a pointer to the options
/// every command takes, not with the game's notes. Also adds `--help-all`.
void finishHelp(CLI::App& cli);
/// The help of the program and of every command (and every command's command), as one text
/// that help2man makes the manual page of: each command in a subsection of COMMANDS.
std::string helpOfEveryCommand(const CLI::App& cli);

/// Registers the game's scenes with the engine.
void registerGame(Engine& engine);
/// Puts the language the player chose in the game in force; main skips it under --lang.
void applyStoredLanguage(Engine& engine);
/// The scene the game starts in.
std::string firstScene();
/// Whether assetsDir holds at least one level the game can play.
bool hasPlayableLevels(const std::filesystem::path& assetsDir);

/// `--autoplay`, `--levels N`, `--seed N`: the bot plays headless.
void addAutoplayOptions(CLI::App& cli, AppContext& ctx);
/// Plays the levels asked for with the bot, one outcome line each; no value without --autoplay.
std::optional<int> runAutoplay(AppContext& ctx);

/// `--window WxH`, `--screenshot FILE`, `--scene NAME`.
void addWindowOptions(CLI::App& cli, AppContext& ctx);
/// Renders the scene off screen and writes the picture; no value without --screenshot.
std::optional<int> runScreenshot(AppContext& ctx);
/// Plays in a window until it closes. No value when no window could be opened.
std::optional<int> runWindowed(AppContext& ctx);

} // namespace ghost::app
