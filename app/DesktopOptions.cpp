/*
 * Sets up what the program tells its user: the console's log level, the version, the help texts
 * and the full help for a manual page. addDesktopOptions changes the log threshold at once and
 * registers flags whose callbacks change it again during parsing. finishHelp walks the commands
 * registered so far, so it has to come after the last of them is added. helpOfEveryCommand walks
 * the same tree and leaves out the footer line that finishHelp gave each command.
 */
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "engine/Log.h"

#ifndef GHOST_VERSION
// Product.cpp has the same fallback; keep the two equal, or --version and ghostProduct() disagree
// in a build that defines no version.
#define GHOST_VERSION "0.0.0"
#endif

namespace ghost::app {

namespace {

// A raw string, so its line breaks and indents are part of the text. It goes to the top-level
// help; commands get COMMAND_FOOTER.
constexpr const char* HELP_FOOTER =
    R"(Scenes (--scene): Splash, Menu, Game, Shop, Map, and for pictures Interstitial, Pause, Win, Lose,
Settings and Inspector (the level with a test interstitial, the pause, win or lose panel, the menu
with the settings panel, or the F12 inspector after a debugger action over it; Pause, Win and
Lose only show their panel: nothing is reported or stored). The game starts in Splash.
--level N with --screenshot shows day N; the stored progress stays as it was.

In the window, F12 opens or closes the mediation inspector over the game; while it is open,
Up and Down choose a unit, and L (load), S (show), 1, 2, 3 (its next load fails: no fill,
time-out, network error), E (expire) and R (reset the placement's pacing) act on it.

Files:
  Data folder (preferences, device id, events): $XDG_DATA_HOME/ghost, else
  ~/.local/share/ghost; --data-dir sets another (and holds settings.json and ghost.log too).
  Settings (settings.json): $XDG_CONFIG_HOME/ghost, else ~/.config/ghost; one in the data
  folder is still read when there is none there.
  Run log (ghost.log): $XDG_STATE_HOME/ghost, else ~/.local/state/ghost; an install that
  already logs in its data folder keeps doing so.
  Assets (gbcfg.json, adcfg.json, texts, levels): share/ghost/assets beside the program's
  folder, else ghost/assets under each folder of $XDG_DATA_DIRS; --assets sets another.

Environment:
  XDG_DATA_HOME   base of the default data folder
  XDG_CONFIG_HOME base of the default settings folder
  XDG_STATE_HOME  base of the default run log folder
  XDG_DATA_DIRS   folders searched for ghost/assets (default /usr/local/share:/usr/share)
  LC_ALL, LC_MESSAGES, LANG   language of the texts, when --lang is not given
  GHOST_FONT      TrueType font for the texts, when --font is not given
  GHOST_CONFIG_SERVICE        the configuration service, when --config-service is not given
  GHOST_FEEDBACK_EMAIL        the feedback address, when --feedback-email is not given
  GHOST_ANALYTICS_SERVICE     the analytics collector, when --analytics-service is not given
  GHOST_ANALYTICS_KEY         the analytics write key, when --analytics-key (or ghost collect's --key) is not given
  GHOST_CHART_JS              the chart library ghost report inlines (default: the libjs-chart.js package's)
  DISPLAY, WAYLAND_DISPLAY    without either, ghost says so and exits 1 (--headless runs without)
  SDL_VIDEODRIVER             the video driver of the window

Exit status:
  0  success
  1  the command failed (a configuration with problems, a refresh that did not answer, ...)
  2  usage error (an unknown option, a missing or malformed value, a missing folder)
  3  another run holds the data folder, or it cannot be locked)";

// Has to stay free of line breaks: appendCommandHelp drops it by comparing one line of help with
// the whole string.
constexpr const char* COMMAND_FOOTER =
    "The options every command takes (--data-dir, --assets, --lang, --log, --verbose, --quiet, ...) and the "
    "exit statuses: ghost --help.";

// The empty filter makes get_subcommands return the registered commands, where a call without an
// argument gives only the parsed ones. The recursion reaches nested commands.
void setCommandFooters(CLI::App& app) {
    for (CLI::App* command : app.get_subcommands({})) {
        command->footer(COMMAND_FOOTER);
        setCommandFooters(*command);
    }
}

// help2man reads a line "NAME:" followed by an indented one as a subsection, and an indented
// line that starts with "-" as an option; a command's help, indented, reads as both.
void appendCommandHelp(std::ostringstream& out, const CLI::App& command, const std::string& parent) {
    // The path grows with the depth: parent "ghost" and command "events" give "ghost events",
    // which an inner command then receives as its parent.
    const std::string path = parent + " " + command.get_name();
    out << path << ":\n";
    // help() puts the parent's path before the command's name, so the usage line shows the whole
    // call.
    std::istringstream help(command.help(parent));
    for (std::string line; std::getline(help, line);) {
        if (line == COMMAND_FOOTER) continue;
        // A paragraph of its own, not a continuation of the description above it.
        if (line.rfind("Usage:", 0) == 0) out << "\n";
        // Blank lines get no indent, so they still part paragraphs.
        out << (line.empty() ? "" : "  ") << line << "\n";
    }
    for (const CLI::App* inner : command.get_subcommands({}))
        appendCommandHelp(out, *inner, path);
}

} // namespace

void finishHelp(CLI::App& cli) {
    setCommandFooters(cli);
    // The flag only makes parsing end with CLI11's all-help exception; whoever catches it chooses
    // the text to print.
    cli.set_help_all_flag("--help-all", "Print the help of every command, as the manual page has it");
}

std::string helpOfEveryCommand(const CLI::App& cli) {
    std::ostringstream out;
    out << cli.help() << "\n*Commands*\n";
    for (const CLI::App* command : cli.get_subcommands({}))
        appendCommandHelp(out, *command, cli.get_name());
    return out.str();
}

void addDesktopOptions(CLI::App& cli, AppContext& /*ctx*/) {
    // The console as a player sees it: warnings and errors unless asked for more or less.
    // The run log in the data folder is another sink and keeps every line.
    Log::reset();
    // Holds until parsing, when the callback of --verbose or --quiet may replace it.
    Log::setConsoleThreshold(Severity::Warning);
    // Answered at once, before anything else is made: a packager's script asks only this.
    cli.add_flag_callback(
        "--version",
        [] {
            std::cout << "ghost " << GHOST_VERSION << std::endl;
            // Ends the process inside the parse, so no command runs after it.
            std::exit(0);
        },
        "Print the version and exit");
    auto* verbose = cli.add_flag_callback(
        "--verbose", [] { Log::setConsoleThreshold(Severity::Message); },
        "Print every log line on the console, not only warnings and errors");
    // Both flags set the same threshold, so giving them together is a parse error.
    cli.add_flag_callback(
           "--quiet", [] { Log::setConsoleThreshold(Severity::Error); }, "Print only errors on the console")
        ->excludes(verbose);
    cli.footer(HELP_FOOTER);
}

} // namespace ghost::app
