// Cost of drawing one frame with the software renderer at 1280 x 720, as a share of a
// 60 Hz frame (1.0 = the whole 16.7 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/sdl/ArtCache.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/Painter.h"
#include "game/LevelData.h"
#include "game/Scenes.h"
#include "testing/HeadlessEngine.h"

namespace {

using namespace ghost;

/// Index of the shipped level with the most things to draw.
int largestLevel() {
    const auto& levels = game::shippedLevels();
    int best = 0;
    size_t most = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& l = levels[i];
        size_t n = l.obstacles.size() + l.hunters.size() * 3 + l.coins.size() + l.tripods.size();
        if (n > most) {
            most = n;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void drawScene(benchmark::State& state, const char* scene, bool largest) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::resetProcessState();
    testing::HeadlessEngine h;
    game::registerScenes(h.engine());
    sdl::FrontEndOptions options;
    options.width = 1280;
    options.height = 720;
    auto fe = sdl::FrontEnd::openOffscreen(h.engine(), options);
    if (!fe) {
        state.SkipWithError("no off-screen renderer");
        return;
    }
    if (largest) h.engine().preferences().setInt("Level", largestLevel());
    h.engine().loadSceneNow(game::firstScene());
    h.step();
    h.engine().loadSceneNow(scene);
    h.step(30);
    fe->draw(); // warms the text cache, as every frame after the first finds it warm
    size_t trianglesBefore = fe->painter().triangles();
    double seconds = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        fe->draw();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        h.step(); // hunters walk and the shop turns, so every drawn frame differs
        state.ResumeTiming();
    }
    double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["share_of_60hz_frame"] = perFrame * 60.0;
    state.counters["art_textures"] = static_cast<double>(fe->art().textures());
    state.counters["triangles"] = static_cast<double>(fe->painter().triangles() - trianglesBefore) /
                                  static_cast<double>(state.iterations());
    testing::resetProcessState();
}

void BM_DrawLargestLevel(benchmark::State& state) {
    drawScene(state, "Game", true);
}
void BM_DrawShop(benchmark::State& state) {
    drawScene(state, "Shop", false);
}

BENCHMARK(BM_DrawLargestLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawShop)->Unit(benchmark::kMillisecond);

} // namespace
