#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/Features.h"
#include "engine/Log.h"

#ifndef GHOST_VERSION
#define GHOST_VERSION "0.0.0"
#endif

namespace ghost::app {

namespace {

/// The console as a player sees it: warnings and errors unless asked for more or less. The
/// run log in the data folder is another sink and keeps every line.
class ConsoleFilter final : public LogSink {
public:
    void write(Severity severity, std::string_view line) override {
        if (severity >= m_least) m_console.write(severity, line);
    }
    void setLeast(Severity least) { m_least = least; }

private:
    ConsoleSink m_console;
    Severity m_least = Severity::Warning;
};

constexpr const char* HELP_FOOTER =
    R"(Scenes (--scene): Splash, Menu, Game, Shop, and for pictures Interstitial, Pause, Win and Lose
(the level with a test interstitial, the pause, win or lose panel over it; Pause, Win and Lose
only show their panel: nothing is reported or stored). The game starts in Splash.
--level N with --screenshot shows day N; the stored progress stays as it was.

In the window, F12 opens or closes the mediation inspector over the game.

Files:
  Data folder (preferences, device id, events, ghost.log): $XDG_DATA_HOME/ghost, else
  ~/.local/share/ghost; --data-dir sets another.
  Assets (gbcfg.json, adcfg.json, texts, levels): share/ghost/assets beside the program's
  folder, else ghost/assets under each folder of $XDG_DATA_DIRS; --assets sets another.

Environment:
  XDG_DATA_HOME   base of the default data folder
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

} // namespace

void addDesktopOptions(CLI::App& cli, AppContext& /*ctx*/) {
    auto console = std::make_shared<ConsoleFilter>();
    Log::clearSinks();
    Log::addSink(console);
    // Answered at once, before anything else is made: a packager's script asks only this.
    cli.add_flag_callback(
        "--version",
        [] {
            std::cout << "ghost " << GHOST_VERSION << std::endl;
            std::exit(0);
        },
        "Print the version and exit");
    auto* verbose = cli.add_flag_callback(
        "--verbose", [console] { console->setLeast(Severity::Message); },
        "Print every log line on the console, not only warnings and errors");
    cli.add_flag_callback(
           "--quiet", [console] { console->setLeast(Severity::Error); }, "Print only errors on the console")
        ->excludes(verbose);
    cli.footer(HELP_FOOTER);
}

} // namespace ghost::app
