// Cost of drawing one frame with the software renderer at 1280 x 720, as a share of a
// 60 Hz frame (1.0 = the whole 16.7 ms).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/FrameStats.h"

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

/// One clear and one copy of a full-window picture on the renderer: the least a frame is.
double floorFrameSeconds(sdl::FrontEnd& fe, int frames) {
    SDL_Renderer* r = fe.painter().renderer();
    const Vec2 size = fe.screenSize();
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       static_cast<int>(size.x), static_cast<int>(size.y));
    std::vector<uint32_t> pixels(static_cast<size_t>(size.x) * static_cast<size_t>(size.y), 0xFF203040u);
    SDL_UpdateTexture(t, nullptr, pixels.data(), static_cast<int>(size.x) * 4);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        SDL_SetRenderDrawColor(r, 20, 24, 40, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderFlush(r);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    SDL_DestroyTexture(t);
    return s / frames;
}

void drawScene(benchmark::State& state, const char* scene, bool largest, int width = 1280, int height = 720) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::resetProcessState();
    testing::HeadlessEngine h;
    game::registerScenes(h.engine());
    sdl::FrontEndOptions options;
    options.width = width;
    options.height = height;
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
    // Warms the text cache and makes the interface's layer of what stays put (two frames
    // that draw it the same), as every frame after the first few of a scene finds them.
    for (int i = 0; i < 3; ++i) {
        fe->draw();
        h.step();
    }
    size_t trianglesBefore = fe->painter().triangles();
    double seconds = 0.0, drawn = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        fe->draw();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        drawn += fe->painter().drawnShare();
        state.PauseTiming();
        h.step(); // hunters walk and the shop turns, so every drawn frame differs
        state.ResumeTiming();
    }
    double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["share_of_60hz_frame"] = perFrame * 60.0;
    const double floor = floorFrameSeconds(*fe, 30);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio_to_floor"] = floor > 0.0 ? perFrame / floor : 0.0;
    // The share of the picture each frame drew anew, the rest kept from the frame before.
    state.counters["drawn_share"] = drawn / static_cast<double>(state.iterations());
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
// The menu at 1920 x 1080, beside one clear and one full-window copy at that size.
void BM_DrawMenu1080(benchmark::State& state) {
    drawScene(state, "Menu", false, 1920, 1080);
}
BENCHMARK(BM_DrawMenu1080)->Unit(benchmark::kMillisecond);

#ifdef GHOST_SDL_FLOOR_EXE
/// The floor program's time from asking for the new size to its first frame at it.
double floorResizeSeconds() {
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") +
                                GHOST_SDL_FLOOR_EXE + "' --size 1280x720 --frames 3 --resize 1920x1080";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0.0;
    char line[256];
    double ms = 0.0;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        std::sscanf(line, "floor-resize-ms: %lf", &ms);
    ::pclose(pipe);
    return ms / 1e3;
}

// The window resized from 1280 x 720 to 1920 x 1080 on the menu: from asking for the new
// size to the end of the first frame at it that had all its art (no drawing rasterised in
// it, none shown scaled from the old size while a worker makes it), beside the floor
// program resized the same way, which makes its whole picture anew at the new size.
void BM_ResizeMenu(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<double> game, floor, firstShown;
    int frames = 0;
    for (auto _ : state) {
        testing::resetProcessState();
        {
            testing::HeadlessEngine h;
            game::registerScenes(h.engine());
            sdl::FrontEndOptions options;
            options.restoreWindow = false;
            auto fe = sdl::FrontEnd::openWindow(h.engine(), options);
            if (!fe) {
                state.SkipWithError("no off-screen window");
                return;
            }
            h.engine().loadSceneNow("Menu");
            // The off-screen display is small, so the window opened shrunk to fit it: start
            // from the floor's size.
            SDL_SetWindowSize(fe->window(), 1280, 720);
            for (int i = 0; i < 30; ++i)
                fe->step();
            FrameStats::enable(true);
            const auto t0 = std::chrono::steady_clock::now();
            SDL_SetWindowSize(fe->window(), 1920, 1080);
            double shown = 0.0;
            for (frames = 1; frames < 200; ++frames) {
                const uint64_t standIns = fe->art().standIns();
                fe->step();
                FrameStats::frameStart(0); // ends the frame just drawn
                const Vec2 size = fe->screenSize();
                if (size.x != 1920.0f || size.y != 1080.0f) continue;
                if (shown == 0.0)
                    shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                // All its art: none rasterised in it, and none shown scaled from another size.
                if ((FrameStats::last().causes & FrameStats::ART) == 0 && fe->art().standIns() == standIns)
                    break;
            }
            game.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            firstShown.push_back(shown);
            FrameStats::enable(false);
        }
        testing::resetProcessState();
        floor.push_back(floorResizeSeconds());
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double g = median(game), f = median(floor);
    state.counters["ghost_ms"] = g * 1e3;
    // The first frame at the new size, its art perhaps still shown scaled: not the goal's figure.
    state.counters["first_frame_ms"] = median(firstShown) * 1e3;
    state.counters["floor_ms"] = f * 1e3;
    state.counters["frames_to_settle"] = frames;
    state.counters["ratio_to_floor"] = f > 0.0 ? g / f : 0.0;
}
BENCHMARK(BM_ResizeMenu)->Iterations(5)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_DrawLargestLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawShop)->Unit(benchmark::kMillisecond);

} // namespace
