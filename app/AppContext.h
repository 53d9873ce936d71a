#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/Application.h"
#include "engine/Engine.h"

namespace ghost::app {

/// The command line's common options and, once made, the engine. Filled by main; every
/// command's hook (app/Commands.h) reads it, and a command adds its own fields in its own file.
struct AppContext {
    bool headless = false;
    std::optional<uint64_t> frames;
    /// --frame-stats: frame times are kept and printed when the run ends.
    bool frameStats = false;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> assetsDir;
    std::optional<std::string> language; ///< en, zh, zh-Hans or zh-Hant
    std::optional<std::filesystem::path> logFile;
    /// --seed: seeds the bot and the engine's random; a headless run then also dates itself
    /// from a fixed instant, so it repeats exactly.
    std::optional<uint64_t> seed;

    /// Set by a subcommand's parse callback; main runs it once the engine is made and
    /// exits with its result.
    std::function<int(AppContext&)> command;
    /// Set with command when it needs no engine and at most reads the data folder: main then
    /// runs it at once, without taking the folder, rotating the run log or creating anything.
    bool readOnlyCommand = false;
    /// The persistent data folder in use; set by main after parsing.
    std::filesystem::path dataPath;

    /// Set by main after parsing, before any run hook.
    Engine* engine = nullptr;
    /// Seconds per frame of the headless loop.
    double frameSeconds = 1.0 / 60.0;
};

} // namespace ghost::app
