#include "testing/HeadlessEngine.h"

#include <cassert>
#include <string>
#include <system_error>
#include <utility>

#include "engine/ProcessState.h"

#ifndef GHOST_SOURCE_ASSETS_DIR
#define GHOST_SOURCE_ASSETS_DIR "assets"
#endif

namespace ghost::testing {

namespace {
// A frame's time is a sum of fixed steps; allow for the rounding of that sum.
constexpr double TIME_EPSILON = 1e-9;

// The live headless engine, so that a process reset keeps its log capture.
HeadlessEngine* g_live = nullptr;
} // namespace

HeadlessEngine::HeadlessEngine(HeadlessOptions options)
    : m_options(std::move(options)), m_clock(std::make_shared<ManualClock>()),
      m_log(std::make_shared<CaptureSink>()) {
    installSinks();

    EngineOptions engineOptions;
    engineOptions.app.assetsDir = m_options.assetsDir.value_or(sourceAssetsDir());
    engineOptions.app.resourcesDir = engineOptions.app.assetsDir;
    engineOptions.app.dataDir = m_data.path();
    engineOptions.app.identifier = m_options.identifier;
    engineOptions.app.version = m_options.version;
    engineOptions.app.platform = m_options.platform;
    engineOptions.app.language = m_options.language;
    engineOptions.clock = m_clock;
    engineOptions.fixedDeltaTime = m_options.frameSeconds > 0.0 ? m_options.frameSeconds : 1.0 / 60.0;
    engineOptions.randomSeed = m_options.randomSeed;
    m_engine = std::make_unique<Engine>(std::move(engineOptions));
    g_live = this;
}

void HeadlessEngine::installSinks() {
    Log::clearSinks();
    Log::addSink(m_log);
    if (m_options.consoleLog) Log::addSink(std::make_shared<ConsoleSink>());
}

HeadlessEngine::~HeadlessEngine() {
    m_engine.reset();
    if (g_live == this) g_live = nullptr;
    Log::reset();
}

void HeadlessEngine::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        m_clock->advance(m_options.frameSeconds);
        m_engine->runFrame();
    }
}

void HeadlessEngine::advance(double seconds) {
    const double target = m_engine->time().time + seconds;
    do {
        step();
    } while (m_engine->time().time + TIME_EPSILON < target);
}

bool HeadlessEngine::stepUntil(const std::function<bool()>& condition, int maxFrames) {
    if (condition()) return true;
    for (int i = 0; i < maxFrames; ++i) {
        step();
        if (condition()) return true;
    }
    return false;
}

void resetProcessState() {
    ProcessState::resetAll();
    Log::reset();
    if (g_live) g_live->installSinks();
}

namespace {
std::filesystem::path& defaultAssetsDir() {
    static std::filesystem::path folder = GHOST_SOURCE_ASSETS_DIR;
    return folder;
}
} // namespace

std::filesystem::path sourceAssetsDir() {
    return defaultAssetsDir();
}

void setDefaultAssetsDir(std::filesystem::path folder) {
    defaultAssetsDir() = std::move(folder);
}

} // namespace ghost::testing
