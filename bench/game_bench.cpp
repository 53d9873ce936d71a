// The game's frames: a frame of the largest shipped level, the frame with many hunters, the
// level-start frame, and a 12-level headless autoplay. Shares are of a 60 Hz frame (1.0 = the
// whole 16.7 ms).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#ifndef GHOST_BUILD_ASSETS_DIR
#define GHOST_BUILD_ASSETS_DIR "assets"
#endif

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/AutoPlayer.h"
#include "game/GameManager.h"
#include "game/LevelBuilder.h"
#include "game/LevelData.h"
#include "game/PlayerControl.h"
#include "game/Scenes.h"
#include "networks/common/Driver.h"
#include "sdk/TARNManager.h"
#include "sdk/bridge/DesktopBridge.h"
#include "testing/HeadlessEngine.h"

namespace {

using namespace ghost;
using Clock = std::chrono::steady_clock;

constexpr double FRAME_60HZ = 1.0 / 60.0;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

/// The shipped level with the most to do per frame: hunters first, then ground area.
int largestLevel() {
    const auto& levels = game::shippedLevels();
    auto weight = [](const game::LevelDef& l) {
        return static_cast<double>(l.hunters.size()) * 1e4 + l.groundSize.x * l.groundSize.y;
    };
    auto it = std::max_element(levels.begin(), levels.end(),
                               [&](const auto& a, const auto& b) { return weight(a) < weight(b); });
    return static_cast<int>(it - levels.begin());
}

/// Hears the ghost's contacts in place of its PlayerControl, which the frame benchmarks
/// switch off so that the ghost keeps running whatever it meets.
struct ContactCounter : Component {
    void onTriggerEnter(Collider& /*other*/) override { ++contacts; }
    int contacts = 0;
};

/// The largest shipped level loaded into the scene "Game"; its first frame has not run.
struct LevelScene {
    LevelScene() {
        testing::resetProcessState();
        networks::useScript();
        headless = std::make_unique<testing::HeadlessEngine>();
        game::registerScenes(headless->engine());
        Tarn::TARNManager::init();
        level = largestLevel();
        headless->engine().preferences().setInt("Level", level);
        headless->engine().loadSceneNow("Game");
    }
    Vec2 groundSize() const { return game::shippedLevels()[static_cast<size_t>(level)].groundSize; }
    ~LevelScene() {
        headless.reset();
        testing::resetProcessState();
    }
    std::unique_ptr<testing::HeadlessEngine> headless;
    int level = 0;
};

/// Keeps the ghost running between two far corners of the ground, hearing what it meets.
class Runner {
public:
    Runner(Engine& engine, Vec2 ground) {
        GameObject* ghost = engine.findObject("Ghost");
        if (auto* control = ghost->getComponent<game::PlayerControl>()) control->setEnabled(false);
        ghost->addComponent<ContactCounter>();
        m_agent = ghost->getComponent<NavMeshAgent>();
        Vec2 half = ground * 0.45f;
        m_corners[0] = {-half.x, 0, -half.y};
        m_corners[1] = {half.x, 0, half.y};
    }
    void beforeFrame() {
        if (!m_agent->hasPath()) m_agent->setDestination(m_corners[m_leg++ % 2]);
    }

private:
    NavMeshAgent* m_agent = nullptr;
    Vec3 m_corners[2];
    int m_leg = 0;
};

// One frame of a level in play: hunters walk their rounds, every radar is tested against
// the ghost, and the ghost runs along a path between two far corners.
void BM_GameFrameLargestLevel(benchmark::State& state) {
    LevelScene scene;
    scene.headless->step(2);
    Engine& engine = scene.headless->engine();
    Runner runner(engine, scene.groundSize());
    for (auto _ : state) {
        runner.beforeFrame();
        scene.headless->step();
    }
    state.counters["hunters"] = static_cast<double>(engine.findAllWithTag("Hunter").size());
}
BENCHMARK(BM_GameFrameLargestLevel)->Unit(benchmark::kMicrosecond);

/// A 40 x 40 m level with hunters on a grid, each walking a small square with its radar.
game::LevelDef crowdedLevel(int hunters) {
    game::LevelDef level;
    level.id = "crowd" + std::to_string(hunters);
    level.groundSize = {40.0f, 40.0f};
    level.ghostStart = {0.0f, -18.0f};
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(hunters))));
    const float step = 36.0f / static_cast<float>(side);
    for (int i = 0; i < hunters; ++i) {
        Vec2 at{-18.0f + step * (static_cast<float>(i % side) + 0.5f),
                -18.0f + step * (static_cast<float>(i / side) + 0.5f)};
        game::HunterDef h;
        h.start = at;
        const float r = std::min(step * 0.4f, 2.0f);
        h.waypoints = {at + Vec2{r, 0.0f}, at + Vec2{r, r}, at + Vec2{0.0f, r}, at};
        h.speed = 1.2f;
        level.hunters.push_back(h);
    }
    return level;
}

// Median game frame of a level with n hunters, in seconds.
double crowdFrame(int hunters, int frames) {
    testing::resetProcessState();
    double perFrame = 0.0;
    {
        testing::HeadlessEngine h;
        Engine& engine = h.engine();
        const game::LevelDef level = crowdedLevel(hunters);
        game::instantiateLevel(engine, level);
        auto& surface = engine.createObject("Surface").addComponent<NavMeshSurface>();
        surface.buildNavMesh();
        h.step(2);
        Runner runner(engine, level.groundSize);
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            runner.beforeFrame();
            auto t0 = Clock::now();
            h.step();
            times.push_back(secondsSince(t0));
        }
        perFrame = median(times);
    }
    testing::resetProcessState();
    return perFrame;
}

// The game frame with 5, 40 and 160 hunters on the same ground, measured in turns within one
// run, and how it grows: 160 hunters over 40 is 4 when the frame grows linearly.
void BM_GameFrameHunters(benchmark::State& state) {
    const int counts[3] = {5, 40, 160};
    std::vector<double> times[3];
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round)
            for (int k = 0; k < 3; ++k)
                times[k].push_back(crowdFrame(counts[k], 120));
    }
    const double t5 = median(times[0]), t40 = median(times[1]), t160 = median(times[2]);
    state.counters["frame_us_5"] = t5 * 1e6;
    state.counters["frame_us_40"] = t40 * 1e6;
    state.counters["frame_us_160"] = t160 * 1e6;
    state.counters["ratio_160_to_40"] = t40 > 0.0 ? t160 / t40 : 0.0;
}
BENCHMARK(BM_GameFrameHunters)->Iterations(1)->Unit(benchmark::kMillisecond);

// The frame in which the largest level starts (its navigation mesh is made, its objects
// start), with the mesh kept from an earlier run and, cold, built beside the frames.
void levelStart(benchmark::State& state, bool keptMesh) {
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        LevelScene scene;
        if (keptMesh) {
            // An earlier run on this machine left the mesh in the data folder.
            scene.headless->step();
            scene.headless->engine().loadSceneNow("Game");
        }
        NavMeshCache::clearMemory();
        state.ResumeTiming();
        auto t0 = Clock::now();
        scene.headless->step();
        frames.push_back(secondsSince(t0));
        state.PauseTiming();
        scene.headless.reset();
        state.ResumeTiming();
    }
    state.counters["share_of_60hz_frame"] = median(frames) / FRAME_60HZ;
}
void BM_LevelStartLargestLevel(benchmark::State& state) {
    levelStart(state, true);
}
void BM_LevelStartLargestLevelCold(benchmark::State& state) {
    levelStart(state, false);
}
BENCHMARK(BM_LevelStartLargestLevel)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelStartLargestLevelCold)->Iterations(15)->Unit(benchmark::kMillisecond);

// The first play of a level whose mesh was never baked nor kept, as a studio's own level is:
// the frames from its start through its fade-in (0.35 s) to a first tap at its end, paced at
// 60 Hz as a window paces them, so the mesh is built beside them as in play.
void BM_LevelFirstPlayUnbaked(benchmark::State& state) {
    constexpr double FADE_IN = 0.35;
    constexpr int TAP_FRAME = static_cast<int>(FADE_IN / FRAME_60HZ) + 1;
    constexpr int FRAMES = TAP_FRAME + 10;
    double longest = 0.0, readyLatest = 0.0, buildSeconds = 0.0;
    int paths = 0, runs = 0, longestIndex = 0;
    for (auto _ : state) {
        LevelScene scene;
        Engine& engine = scene.headless->engine();
        auto& navigation = NavigationSystem::of(engine);
        // The launch's first frame (SDK and stores start-up) and the scene's first build are
        // left out; the mesh that start made is then forgotten, in memory and on disk.
        scene.headless->step();
        navigation.mesh();
        engine.loadSceneNow("Game");
        NavMeshCache::clearMemory();
        std::filesystem::remove_all(engine.app().persistentDataPath() / "navmesh");
        const auto start = Clock::now();
        double ready = -1.0;
        for (int i = 0; i < FRAMES; ++i) {
            const auto f0 = Clock::now();
            if (i == TAP_FRAME) {
                // As the ghost's control does on a tap: a path to the far corner.
                const Vec2 half = scene.groundSize() * 0.45f;
                auto* agent = engine.findObject("Ghost")->getComponent<NavMeshAgent>();
                if (agent->setDestination({half.x, 0.0f, half.y})) ++paths;
            }
            scene.headless->step();
            if (const double d = secondsSince(f0); d > longest) {
                longest = d;
                longestIndex = i;
            }
            if (ready < 0.0 && i > 0 && !navigation.meshPending()) ready = secondsSince(start);
            std::this_thread::sleep_until(
                f0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(FRAME_60HZ)));
        }
        readyLatest = std::max(readyLatest, ready);
        auto* surface = game::GameManager::instance->meshSurface.get();
        const auto boxes = surface->collectGeometry();
        const auto b0 = Clock::now();
        NavStatus status;
        benchmark::DoNotOptimize(NavMesh::build(boxes, surface->settings(), status));
        buildSeconds = std::max(buildSeconds, secondsSince(b0));
        ++runs;
    }
    state.counters["longest_frame_share_of_60hz"] = longest / FRAME_60HZ;
    state.counters["longest_frame_index"] = longestIndex;
    state.counters["mesh_ready_s"] = readyLatest;
    state.counters["fade_in_s"] = FADE_IN;
    state.counters["build_alone_share_of_60hz"] = buildSeconds / FRAME_60HZ;
    state.counters["taps_with_path_share"] = runs > 0 ? static_cast<double>(paths) / runs : 0.0;
}
BENCHMARK(BM_LevelFirstPlayUnbaked)->Iterations(5)->Unit(benchmark::kMillisecond);

/// Meshes a cold autoplay left in its data folder, for the autoplays of later runs.
struct KeptMeshes {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ghost-bench-navmesh-" + std::to_string(::getpid()));
    ~KeptMeshes() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
KeptMeshes g_keptMeshes;

struct AutoplayFigures {
    double longestFrame = 0.0;
    uint64_t longestFrameNumber = 0;
    double longestAfterFirst = 0.0; ///< the launch's first frame starts the SDK and its stores
    int overHalfFrame = 0;          ///< frames longer than half a 60 Hz frame
    double simulated = 0.0;
    double wall = 0.0;
    int levels = 0;
};

// Twelve levels played headless by the bot, as `ghost --headless --autoplay --levels 12`
// does, with the assets as the build lays them out (the shipped levels' meshes baked). Cold:
// a fresh data folder, so a level's mesh is built in its first frame unless it was baked.
AutoplayFigures autoplay(bool meshesKept) {
    AutoplayFigures out;
    testing::resetProcessState();
    {
        testing::HeadlessOptions options;
        options.assetsDir = GHOST_BUILD_ASSETS_DIR;
        testing::HeadlessEngine h(options);
        Engine& engine = h.engine();
        const std::filesystem::path meshes = engine.app().persistentDataPath() / "navmesh";
        if (meshesKept && std::filesystem::exists(g_keptMeshes.dir))
            std::filesystem::copy(g_keptMeshes.dir, meshes);
        NavMeshCache::clearMemory();
        game::registerScenes(engine);
        // As the game does before its loop: the analytics store is opened before the first frame.
        Tarn::bridge::openHandle(Tarn::bridge::DesktopBridge::CLASS_NAME);
        if (auto* desktop = dynamic_cast<Tarn::bridge::DesktopBridge*>(
                engine.bridge().find(Tarn::bridge::DesktopBridge::CLASS_NAME)))
            desktop->eventStore();
        engine.loadSceneNow(game::firstScene());
        game::AutoPlayer bot(engine, 1);
        const double simStart = engine.time().time;
        auto t0 = Clock::now();
        auto outcomes = bot.play(12, [&] {
            auto f0 = Clock::now();
            h.step();
            const double d = secondsSince(f0);
            if (d > out.longestFrame) {
                out.longestFrame = d;
                out.longestFrameNumber = engine.time().frameCount;
            }
            if (engine.time().frameCount > 1) out.longestAfterFirst = std::max(out.longestAfterFirst, d);
            if (d > FRAME_60HZ * 0.5) ++out.overHalfFrame;
        });
        out.wall = secondsSince(t0);
        out.simulated = engine.time().time - simStart;
        out.levels = static_cast<int>(outcomes.size());
        if (!meshesKept) {
            std::filesystem::remove_all(g_keptMeshes.dir);
            std::filesystem::create_directories(g_keptMeshes.dir);
            if (std::filesystem::exists(meshes)) std::filesystem::copy(meshes, g_keptMeshes.dir);
        }
    }
    testing::resetProcessState();
    return out;
}

void reportAutoplay(benchmark::State& state, bool meshesKept) {
    if (meshesKept && !std::filesystem::exists(g_keptMeshes.dir)) autoplay(false);
    AutoplayFigures sum;
    for (auto _ : state) {
        AutoplayFigures f = autoplay(meshesKept);
        if (f.longestFrame > sum.longestFrame) {
            sum.longestFrame = f.longestFrame;
            sum.longestFrameNumber = f.longestFrameNumber;
        }
        sum.longestAfterFirst = std::max(sum.longestAfterFirst, f.longestAfterFirst);
        sum.overHalfFrame += f.overHalfFrame;
        sum.simulated += f.simulated;
        sum.wall += f.wall;
        sum.levels += f.levels;
    }
    state.counters["longest_frame_share_of_60hz"] = sum.longestFrame / FRAME_60HZ;
    state.counters["longest_frame_number"] = static_cast<double>(sum.longestFrameNumber);
    state.counters["longest_frame_after_first_share_of_60hz"] = sum.longestAfterFirst / FRAME_60HZ;
    state.counters["frames_over_half_60hz"] =
        static_cast<double>(sum.overHalfFrame) / static_cast<double>(state.iterations());
    state.counters["simulated_s_per_wall_s"] = sum.wall > 0.0 ? sum.simulated / sum.wall : 0.0;
    state.counters["levels"] = static_cast<double>(sum.levels) / static_cast<double>(state.iterations());
}
void BM_Autoplay12LevelsCold(benchmark::State& state) {
    reportAutoplay(state, false);
}
// A later run: the meshes the first run kept in the data folder.
void BM_Autoplay12Levels(benchmark::State& state) {
    reportAutoplay(state, true);
}
BENCHMARK(BM_Autoplay12LevelsCold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Autoplay12Levels)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NavMeshBuildLargestLevel(benchmark::State& state) {
    LevelScene scene;
    scene.headless->step(2);
    auto* surface = game::GameManager::instance->meshSurface.get();
    const auto boxes = surface->collectGeometry();
    for (auto _ : state) {
        NavStatus status;
        auto mesh = NavMesh::build(boxes, surface->settings(), status);
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["boxes"] = static_cast<double>(boxes.size());
}
BENCHMARK(BM_NavMeshBuildLargestLevel)->Unit(benchmark::kMillisecond);

} // namespace
