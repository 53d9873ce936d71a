#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "app/AppContext.h"
#include "app/Commands.h"
#include "app/Product.h"
#include "engine/DataFolderLock.h"
#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/FrameStats.h"
#include "engine/Log.h"
#include "sdk/bridge/DesktopBridge.h"

namespace {

using namespace ghost;
using namespace ghost::app;

volatile std::sig_atomic_t g_stopSignal = 0;

constexpr uint64_t SEED_ZERO_STAND_IN = 0x9E3779B97F4A7C15ULL;

/// The wall clock of a seeded headless run starts at this local instant.
std::optional<int64_t> seededStartTicks(const AppContext& ctx) {
    if (!ctx.headless || !ctx.seed) return std::nullopt;
    return DateTime::fromCivil(2000, 1, 1).ticks;
}

void onStopSignal(int signal) {
    g_stopSignal = signal;
}

// Headless frames run on a fixed step, often faster than real time; the wall clock then
// follows the frames, so level durations and ad cooling times read as the player lived them.
// A seeded run starts from a fixed instant instead, so its event log repeats byte for byte.
class FrameWallClock final : public Clock {
public:
    explicit FrameWallClock(std::optional<int64_t> startTicks) {
        if (startTicks) m_startTicks = *startTicks;
    }
    double monotonicSeconds() const override { return m_system.monotonicSeconds(); }
    int64_t localTicks() const override {
        const double elapsed = m_engine ? m_engine->time().time : 0.0;
        return m_startTicks + static_cast<int64_t>(elapsed * DateTime::TICKS_PER_SECOND);
    }
    void attach(const Engine& engine) { m_engine = &engine; }

private:
    SystemClock m_system;
    int64_t m_startTicks = m_system.localTicks();
    const Engine* m_engine = nullptr;
};

EngineOptions engineOptions(const AppContext& ctx, const std::shared_ptr<FrameWallClock>& headlessClock) {
    EngineOptions options;
    options.app = ApplicationConfig::forProduct(ghostProduct());
    if (ctx.headless) options.clock = headlessClock;
    if (ctx.dataDir) options.app.useOneFolder(*ctx.dataDir);
    if (ctx.assetsDir) {
        options.app.assetsDir = *ctx.assetsDir;
        options.app.resourcesDir = *ctx.assetsDir;
    }
    if (ctx.language) options.app.language = parseLanguage(*ctx.language);
    if (ctx.headless) options.fixedDeltaTime = ctx.frameSeconds;
    // The engine takes 0 for "seed from the system", so a seed of 0 stands for another fixed value.
    if (ctx.seed) options.randomSeed = *ctx.seed != 0 ? *ctx.seed : SEED_ZERO_STAND_IN;
    return options;
}

// Every run also logs to "ghost.log" in the state folder (in the data folder, where an older
// install keeps it), capped and rotated by the storage limits; the previous run's lines start
// in "ghost.log.1".
void addRunLog(const ApplicationConfig& app, const StorageLimits& limits) {
    const std::filesystem::path folder = app.runLogFolder("ghost.log");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / "ghost.log";
    FileSink::rotate(file, limits.logFiles);
    auto sink = std::make_shared<FileSink>(file, limits.logMaxBytes, limits.logFiles);
    if (sink->isOpen())
        Log::addSink(sink);
    else
        Log::warning("log: cannot write the run log " + file.string());
}

// Without a frame limit the headless loop keeps to real time, so waits last as long as they
// say; SIGINT or SIGTERM end it after the frame, so the engine shuts down as on quit.
void runHeadless(Engine& engine, const AppContext& ctx) {
    if (ctx.frames) {
        engine.run(*ctx.frames);
        return;
    }
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    const auto step = std::chrono::duration<double>(ctx.frameSeconds);
    auto next = std::chrono::steady_clock::now();
    while (!engine.quitRequested() && g_stopSignal == 0) {
        engine.runFrame();
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
        const auto before = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(next);
        FrameStats::slept(std::chrono::steady_clock::now() - before);
    }
}

// The game's own lines on each unusable file would only repeat the one line said instead.
bool hasLevels(const std::filesystem::path& assetsDir) {
    auto sinks = Log::swapSinks({});
    const bool found = hasPlayableLevels(assetsDir);
    Log::swapSinks(std::move(sinks));
    return found;
}

// Says where the assets were looked for, so that a studio sees which folder it should fill.
std::string noLevelsLine(const std::filesystem::path& assetsDir, bool given) {
    std::string line = "no level files in " + (assetsDir / "levels").string();
    if (given) return line + " (the folder --assets names)";
    line += "; the assets folder is the first of these that exists:";
    const char* separator = " ";
    for (const auto& candidate : assetsFolderCandidates(ghostProduct().name)) {
        line += separator + candidate.string();
        separator = ", ";
    }
    return line + ", else ./assets; --assets names another";
}

/// Prints the run's frame times when it goes out of scope, however the run ended.
struct FrameStatsPrinter {
    explicit FrameStatsPrinter(bool on) { FrameStats::enable(on); }
    ~FrameStatsPrinter() {
        if (!FrameStats::enabled()) return;
        FrameStats::frameStart(0); // ends the last frame
        for (const std::string& line : FrameStats::report())
            std::cout << "frame-stats: " << line << "\n";
        std::cout.flush();
        FrameStats::enable(false);
    }
    FrameStatsPrinter(const FrameStatsPrinter&) = delete;
    FrameStatsPrinter& operator=(const FrameStatsPrinter&) = delete;
};

void fail(const std::string& line) {
    std::cerr << "ghost: " << line << "\n";
}

/// The options every command takes, then each command's own options and subcommands.
void addOptions(CLI::App& cli, AppContext& ctx) {
    addDesktopOptions(cli, ctx);
    cli.add_flag("--headless", ctx.headless, "Run without a window");
    cli.add_option_function<std::string>(
           "--frames", [&ctx](const std::string& text) { ctx.frames = parseWholeNumber("--frames", text); },
           "Run this many frames, then exit")
        ->type_name("N");
    cli.add_flag(
        "--frame-stats", ctx.frameStats,
        "At the end of the run, print frame-time percentiles and the longest frames with their cause "
        "(also in the F12 panel)");
    cli.add_option("--data-dir", ctx.dataDir, "Folder for preferences, the device identifier and logs")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return text.empty() ? std::string("the folder name is empty") : "";
            },
            "DIR"));
    cli.add_option("--assets", ctx.assetsDir, "Folder of the raw assets and text resources")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--lang", ctx.language, "Language of the texts")
        ->check(CLI::IsMember({"en", "zh", "zh-Hans", "zh-Hant"}));
    cli.add_option("--log", ctx.logFile, "Also write the log to this file")
        ->check(writableFileInExistingFolder());

    addEventsCommand(cli, ctx);
    addReportCommand(cli, ctx);
    addRefreshCommand(cli, ctx);
    addAnalyticsOptions(cli, ctx);
    addConfigCommand(cli, ctx);
    addConfigServiceCommand(cli, ctx);
    addCollectCommand(cli, ctx);
    addAdsCommand(cli, ctx);
    addAutoplayOptions(cli, ctx);
    addWindowOptions(cli, ctx);
    finishHelp(cli);
}

/// The exit status when the command line ends the run already: a help was asked for, or an
/// argument is bad. No value when the run goes on.
std::optional<int> parseCommandLine(CLI::App& cli, int argc, char** argv) {
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp&) {
        std::cout << helpOfEveryCommand(cli);
        return EXIT_OK;
    } catch (const CLI::ParseError& e) {
        // One line and one status, so a script sees the reason at once.
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        fail(what);
        return EXIT_USAGE;
    }
    return std::nullopt;
}

/// What a run that writes needs before the data folder is taken: levels to play (unless a
/// command runs) and the --log file. The exit status when one is missing.
std::optional<int> checkRunNeeds(const AppContext& ctx, const ApplicationConfig& app) {
    // A game with no level would report every level won and store the progress.
    if (!ctx.command && !hasLevels(app.assetsDir)) {
        fail(noLevelsLine(app.assetsDir, ctx.assetsDir.has_value()));
        return EXIT_FAILED;
    }
    if (ctx.logFile) {
        auto sink = std::make_shared<FileSink>(*ctx.logFile);
        if (!sink->isOpen()) {
            fail("cannot open log file " + ctx.logFile->string());
            return EXIT_USAGE;
        }
        Log::addSink(sink);
    }
    return std::nullopt;
}

/// Makes the data folder and takes its lock, which lock then holds for the run. The exit
/// status when no game may run on the folder.
std::optional<int> takeDataFolder(const std::filesystem::path& dataDir, DataFolderLock& lock) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (!std::filesystem::is_directory(dataDir, ec)) {
        fail("cannot make the data folder " + dataDir.string());
        return EXIT_FAILED;
    }
    std::string lockError;
    switch (lock.take(dataDir, lockError)) {
    case DataFolderLock::Result::Taken:
        break;
    case DataFolderLock::Result::Busy:
        fail("another ghost is running with the data folder " + dataDir.string());
        return EXIT_DATA_BUSY;
    case DataFolderLock::Result::Failed:
        // Unlocked, a second game could play on the same progress and lose one run's coins.
        fail("cannot lock the data folder " + dataDir.string() + " (" + lockError +
             "); no game runs on it unlocked");
        return EXIT_DATA_BUSY;
    case DataFolderLock::Result::ReadOnly:
        // Its stores say that this run's progress is not kept.
        Log::warning("data: the data folder " + dataDir.string() +
                     " cannot be written; playing without its lock");
        break;
    }
    return std::nullopt;
}

/// Plays once the engine is made and no command was given: a picture, the bot, the window or
/// the headless loop, the first of them that the options ask for.
int runGame(AppContext& ctx, Engine& engine) {
    // The analytics store is opened (or made) now rather than in the first frame.
    using Tarn::bridge::DesktopBridge;
    Tarn::bridge::openHandle(DesktopBridge::CLASS_NAME);
    if (auto* desktop = dynamic_cast<DesktopBridge*>(engine.bridge().find(DesktopBridge::CLASS_NAME)))
        desktop->eventStore();
    if (auto status = runScreenshot(ctx)) return *status;
    if (auto status = runAutoplay(ctx)) {
        finishAnalytics(ctx);
        return *status;
    }
    if (!ctx.headless) {
        if (auto status = runWindowed(ctx)) return *status;
        fail("no display to open a window on; use --headless to run without one");
        return EXIT_FAILED;
    }
    engine.loadSceneNow(firstScene());
    runHeadless(engine, ctx);
    finishAnalytics(ctx);
    return EXIT_OK;
}

} // namespace

int main(int argc, char** argv) {
    AppContext ctx;
    // Named here, so that Usage: says "ghost" and not the path the program was started by.
    CLI::App cli{"ghost: guide a ghost through the levels, spook the hunters, collect the coins", "ghost"};
    addOptions(cli, ctx);
    if (auto status = parseCommandLine(cli, argc, argv)) return *status;

    auto headlessClock = std::make_shared<FrameWallClock>(seededStartTicks(ctx));
    EngineOptions options = engineOptions(ctx, headlessClock);
    ctx.dataPath = options.app.dataDir;
    if (ctx.command && ctx.readOnlyCommand) return ctx.command(ctx);
    if (auto status = checkRunNeeds(ctx, options.app)) return *status;
    DataFolderLock lock;
    if (auto status = takeDataFolder(options.app.dataDir, lock)) return *status;

    options.app.storage = StorageLimits::fromFile(options.app.settingsFile());
    addRunLog(options.app, options.app.storage);
    Engine engine(std::move(options));
    headlessClock->attach(engine);
    FrameStatsPrinter frameStats(ctx.frameStats);
    ctx.engine = &engine;
    registerGame(engine);
    if (!ctx.language) applyStoredLanguage(engine);
    if (ctx.command) return ctx.command(ctx);
    return runGame(ctx, engine);
}
