#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "testing/TempDir.h"

namespace ghost::testing {

/// How a HeadlessEngine is made; every field has the value most tests want.
struct HeadlessOptions {
    /// The application identifier and version the engine reports; a studio's tests give
    /// their game's own. The data folder is always a fresh temporary one.
    std::string identifier = "com.example.headless";
    /// The application version the engine reports.
    std::string version = "1.0.0";
    /// Raw assets and text resources; sourceAssetsDir() by default.
    std::optional<std::filesystem::path> assetsDir;
    /// The system language the SDK reads (English or Chinese texts).
    SystemLanguage language = SystemLanguage::English;
    /// The platform the engine reports.
    Platform platform = Platform::Desktop;
    /// Frame time of each step and of the manual clock's advance. [Units: seconds]
    double frameSeconds = 1.0 / 60.0;
    /// The engine's random seed, fixed so that a test repeats.
    uint64_t randomSeed = 1;
    bool consoleLog = false; ///< also echo log lines to stderr
};

/// A headless engine for tests: a fresh temporary data folder (removed at the end), the
/// manual clock, the log captured in memory, frames stepped by hand. It becomes the current
/// engine; only one may exist at a time.
class HeadlessEngine {
public:
    /// Makes the engine, its temporary data folder and its log capture; the engine becomes
    /// current. Main thread (the thread of the test).
    explicit HeadlessEngine(HeadlessOptions options = {});
    /// Ends the engine, then removes its data folder.
    ~HeadlessEngine();

    /// The engine, for registering scenes, loading them and reaching its services.
    Engine& engine() { return *m_engine; }
    /// The engine's clock, which moves only when the test moves it (or step() does).
    ManualClock& clock() { return *m_clock; }
    /// Every log line written while the engine lives.
    CaptureSink& log() { return *m_log; }
    /// The engine's temporary data folder (prefs.db, events.db and the rest).
    const std::filesystem::path& dataDir() const { return m_data.path(); }

    /// Runs frames; each advances the manual clock by the frame length first.
    void step(int frames = 1);
    /// Runs frames until seconds of frame time have passed (at least one frame).
    void advance(double seconds);
    /// Runs frames until condition holds or maxFrames ran; returns whether it held.
    bool stepUntil(const std::function<bool()>& condition, int maxFrames = 10'000);

private:
    friend void resetProcessState();
    void installSinks();

    HeadlessOptions m_options;
    TempDir m_data; ///< the engine goes first (see the destructor), then the folder
    std::shared_ptr<ManualClock> m_clock;
    std::shared_ptr<CaptureSink> m_log;
    std::unique_ptr<Engine> m_engine;
};

/// Returns all process-wide state to how it was at program start: every layer's reset hook
/// (the SDK's class-level fields, the simulated networks) and the log sinks. A live
/// HeadlessEngine stays current and keeps capturing the log.
void resetProcessState();

/// The assets folder HeadlessOptions defaults to: the repository's assets/ in the build tree,
/// the installed share/ghost/assets for a program built against the installed package.
std::filesystem::path sourceAssetsDir();
/// Sets what sourceAssetsDir returns; the installed package calls it before main.
void setDefaultAssetsDir(std::filesystem::path folder);

} // namespace ghost::testing
