/*
 * Registers the bot's options and, after the engine is made, plays the requested levels frame by
 * frame, printing a line for each outcome.
 */
#include <cstdint>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/Commands.h"
#include "game/AutoPlayer.h"

namespace ghost::app {

namespace {

// Without --seed the bot uses the 1 below, while ctx.seed stays empty.
struct AutoplayOptions {
    bool enabled = false;
    int levels = 1;
    uint64_t seed = 1;
};

// A function-local static, because the parser keeps references to its fields and runAutoplay()
// reads them long after registration.
AutoplayOptions& options() {
    static AutoplayOptions o;
    return o;
}

} // namespace

// --headless must already be registered on cli, since get_option() throws for an unknown name.
void addAutoplayOptions(CLI::App& cli, AppContext& ctx) {
    // The bot plays at frame speed; a window would only flash past, so it asks for --headless.
    cli.add_flag("--autoplay", options().enabled,
                 "Let the bot play, tapping as a player would (with --headless)")
        ->needs(cli.get_option("--headless"));
    cli.add_option("--levels", options().levels, "Levels the bot plays, from the current one")
        ->check(CLI::Range(1, 100000));
    cli.add_option_function<std::string>(
           "--seed",
           [&ctx](const std::string& text) {
               const uint64_t seed = parseWholeNumber("--seed", text);
               options().seed = seed;
               ctx.seed = seed;
           },
           "Seed of the bot's choices and of the game's random; a headless run with a seed "
           "is dated from 2000-01-01 00:00 and repeats exactly")
        ->type_name("N");
}

// Returns EXIT_OK once the bot is done, whatever the outcomes were.
std::optional<int> runAutoplay(AppContext& ctx) {
    if (!options().enabled || !ctx.engine) return std::nullopt;
    Engine& engine = *ctx.engine;
    engine.loadSceneNow(firstScene());
    game::AutoPlayer bot(engine, options().seed);
    bot.play(
        options().levels, [&engine] { engine.runFrame(); },
        [](const game::LevelOutcome& outcome) { std::cout << game::describe(outcome) << std::endl; });
    return EXIT_OK;
}

} // namespace ghost::app
