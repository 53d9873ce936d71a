#include <CLI/CLI.hpp>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

#include "app/AppContext.h"
#include "app/Features.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace {

using namespace ghost;
using namespace ghost::app;

// Headless frames run on a fixed step, often faster than real time; the wall clock then
// follows the frames, so level durations and ad cooling times read as the player lived them.
class FrameWallClock final : public Clock {
public:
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
    if (ctx.headless) options.clock = headlessClock;
    if (ctx.dataDir) options.app.dataDir = *ctx.dataDir;
    if (ctx.assetsDir) {
        options.app.assetsDir = *ctx.assetsDir;
        options.app.resourcesDir = *ctx.assetsDir;
    }
    if (ctx.language) options.app.language = parseLanguage(*ctx.language);
    if (ctx.headless) options.fixedDeltaTime = ctx.frameSeconds;
    return options;
}

// Every run also logs to "ghost.log" in the data folder; the previous run's log is kept as
// "ghost.log.1", so the file never grows past two runs.
void addRunLog(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / "ghost.log";
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) std::filesystem::rename(file, dataDir / "ghost.log.1", ec);
    auto sink = std::make_shared<FileSink>(file);
    if (sink->isOpen())
        Log::addSink(sink);
    else
        Log::warning("cannot write the run log " + file.string());
}

// Without a frame limit the headless loop keeps to real time, so waits last as long as they say.
void runHeadless(Engine& engine, const AppContext& ctx) {
    if (ctx.frames) {
        engine.run(*ctx.frames);
        return;
    }
    const auto step = std::chrono::duration<double>(ctx.frameSeconds);
    auto next = std::chrono::steady_clock::now();
    while (!engine.quitRequested()) {
        engine.runFrame();
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
        std::this_thread::sleep_until(next);
    }
}

} // namespace

int main(int argc, char** argv) {
    AppContext ctx;
    CLI::App cli{"ghost: guide a ghost through the levels, spook the hunters, collect the coins"};
    addDesktopOptions(cli, ctx);
    cli.add_flag("--headless", ctx.headless, "Run without a window");
    cli.add_option("--frames", ctx.frames, "Run this many frames, then exit");
    cli.add_option("--data-dir", ctx.dataDir, "Folder for preferences, the device identifier and logs");
    cli.add_option("--assets", ctx.assetsDir, "Folder of the raw assets and text resources")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--lang", ctx.language, "Language of the texts")
        ->check(CLI::IsMember({"en", "zh", "zh-Hans", "zh-Hant"}));
    cli.add_option("--log", ctx.logFile, "Also write the log to this file");

    addEventsCommand(cli, ctx);
    addRefreshCommand(cli, ctx);
    addConfigCommand(cli, ctx);
    addConfigService(cli, ctx);
    addAdsCommand(cli, ctx);
    addAutoplayOptions(cli, ctx);
    addWindowOptions(cli, ctx);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        // One line, so a script sees the reason at once.
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        std::cerr << "ghost: " << what << "\n";
        return e.get_exit_code() != 0 ? e.get_exit_code() : 2;
    }

    if (ctx.logFile) {
        auto sink = std::make_shared<FileSink>(*ctx.logFile);
        if (!sink->isOpen()) {
            std::cerr << "ghost: cannot open log file " << ctx.logFile->string() << "\n";
            return 2;
        }
        Log::addSink(sink);
    }

    auto headlessClock = std::make_shared<FrameWallClock>();
    EngineOptions options = engineOptions(ctx, headlessClock);
    addRunLog(options.app.dataDir);
    Engine engine(std::move(options));
    headlessClock->attach(engine);
    ctx.engine = &engine;
    registerGame(engine);

    if (ctx.command) return ctx.command(ctx);
    if (runScreenshot(ctx)) return 0;
    if (runAutoplay(ctx)) return 0;
    if (!ctx.headless && runWindowed(ctx)) return 0;

    engine.loadSceneNow(firstScene());
    runHeadless(engine, ctx);
    return 0;
}
