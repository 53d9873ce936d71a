// The floor the game's window figures are measured against: a plain program linking the
// game's libraries that opens the same window, renderer and audio device and draws each
// frame as the least a game can, one clear and one copy of a full-window picture.
//
//   sdl_floor [--size WxH] [--frames N] [--resize WxH]
//
// It prints "floor-frame-ms: X", the median frame after the first, and with --resize, once
// the first frames are drawn, "floor-resize-ms: X": from asking for the new size to the end
// of the first frame presented at it (its picture made anew at that size).
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool parseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

SDL_Texture* picture(SDL_Renderer* renderer, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                0xFF000000u | (static_cast<uint32_t>(x * 255 / w) << 16) |
                (static_cast<uint32_t>(y * 255 / h) << 8);
    SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
    return t;
}

void frame(SDL_Renderer* renderer, SDL_Texture* texture) {
    SDL_SetRenderDrawColor(renderer, 20, 24, 40, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    int w = 1280, h = 720, rw = 0, rh = 0, frames = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0 && parseSize(argv[i + 1], w, h)) continue;
        if (std::strcmp(argv[i], "--resize") == 0 && parseSize(argv[i + 1], rw, rh)) continue;
        if (std::strcmp(argv[i], "--frames") == 0 && (frames = std::atoi(argv[i + 1])) > 0) continue;
        std::fprintf(stderr, "sdl_floor: bad argument %s\n", argv[i]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO) != 0) return 1;
    const bool audio = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr && window != nullptr)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) return 1;
    SDL_Texture* texture = picture(renderer, w, h);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        const auto t0 = Clock::now();
        frame(renderer, texture);
        if (i > 0) times.push_back(ms(Clock::now() - t0));
    }
    if (!times.empty()) {
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                         times.end());
        std::printf("floor-frame-ms: %.4f\n", times[times.size() / 2]);
    }
    if (rw > 0) {
        const auto t0 = Clock::now();
        SDL_SetWindowSize(window, rw, rh);
        int ow = 0, oh = 0;
        for (int tries = 0; tries < 1000 && (ow != rw || oh != rh); ++tries) {
            SDL_Event e;
            while (SDL_PollEvent(&e) != 0) {
            }
            SDL_GetRendererOutputSize(renderer, &ow, &oh);
        }
        SDL_DestroyTexture(texture);
        texture = picture(renderer, ow, oh);
        frame(renderer, texture);
        std::printf("floor-resize-ms: %.4f\n", ms(Clock::now() - t0));
    }
    std::fflush(stdout);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (audio) Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
