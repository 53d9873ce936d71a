#include <cstdint>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/Features.h"
#include "game/AutoPlayer.h"

namespace ghost::app {

namespace {

struct AutoplayOptions {
    bool enabled = false;
    int levels = 1;
    uint64_t seed = 1;
};

AutoplayOptions& options() {
    static AutoplayOptions o;
    return o;
}

} // namespace

void addAutoplayOptions(CLI::App& cli, AppContext& /*ctx*/) {
    cli.add_flag("--autoplay", options().enabled, "Let the bot play, tapping as a player would");
    cli.add_option("--levels", options().levels, "Levels the bot plays, from the current one")
        ->check(CLI::Range(1, 100000));
    cli.add_option("--seed", options().seed, "Seed of the bot's choices");
}

bool runAutoplay(AppContext& ctx) {
    if (!options().enabled || !ctx.engine) return false;
    Engine& engine = *ctx.engine;
    engine.loadSceneNow(firstScene());
    game::AutoPlayer bot(engine, options().seed);
    bot.play(
        options().levels, [&engine] { engine.runFrame(); },
        [](const game::LevelOutcome& outcome) { std::cout << game::describe(outcome) << std::endl; });
    return true;
}

} // namespace ghost::app
