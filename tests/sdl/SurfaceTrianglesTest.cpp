#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/sdl/SurfaceTriangles.h"

namespace ghost::sdl {
namespace {

constexpr int W = 320, H = 200;

struct Batch {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

/// A surface of noise (every channel, alpha too) and a software renderer on it.
struct Canvas {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    explicit Canvas(uint32_t seed) {
        std::mt19937 rng(seed);
        auto* p = static_cast<uint32_t*>(surface->pixels);
        for (int i = 0; i < W * H; ++i)
            p[i] = rng();
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
    ~Canvas() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    std::vector<uint32_t> pixels() const {
        const auto* p = static_cast<const uint32_t*>(surface->pixels);
        return {p, p + ptrdiff_t{W} * H};
    }
};

SDL_Color color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r, g, b, a};
}

/// A light cone: one centre and an arc, the centre's colour brighter than the rim's.
void fan(Batch& b, float cx, float cy, float radius, float from, float to, int segments, SDL_Color centre,
         SDL_Color rim) {
    const int first = static_cast<int>(b.vertices.size());
    b.vertices.push_back({{cx, cy}, centre, {0, 0}});
    for (int i = 0; i <= segments; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(segments);
        b.vertices.push_back({{cx + std::cos(a) * radius, cy + std::sin(a) * radius}, rim, {0, 0}});
    }
    for (int i = 1; i <= segments; ++i)
        b.indices.insert(b.indices.end(), {first, first + i, first + i + 1});
}

/// Two triangles over a box, as a thick line or a plain rect is drawn.
void quad(Batch& b, float x0, float y0, float x1, float y1, float lean, SDL_Color c) {
    const int first = static_cast<int>(b.vertices.size());
    b.vertices.push_back({{x0, y0}, c, {0, 0}});
    b.vertices.push_back({{x1, y0 + lean}, c, {0, 0}});
    b.vertices.push_back({{x1, y1 + lean}, c, {0, 0}});
    b.vertices.push_back({{x0, y1}, c, {0, 0}});
    b.indices.insert(b.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

void randomTriangles(Batch& b, std::mt19937& rng, int count) {
    std::uniform_real_distribution<float> x(-60.0f, W + 60.0f), y(-60.0f, H + 60.0f);
    std::uniform_int_distribution<int> channel(0, 255), pick(0, 3);
    const uint8_t alphas[4] = {0, 255, 1, 128};
    for (int t = 0; t < count; ++t) {
        const int first = static_cast<int>(b.vertices.size());
        for (int k = 0; k < 3; ++k) {
            const int p = pick(rng);
            const uint8_t a = p == 3 ? static_cast<uint8_t>(channel(rng)) : alphas[p];
            b.vertices.push_back(
                {{x(rng), y(rng)},
                 color(static_cast<uint8_t>(channel(rng)), static_cast<uint8_t>(channel(rng)),
                       static_cast<uint8_t>(channel(rng)), a),
                 {0, 0}});
        }
        b.indices.insert(b.indices.end(), {first, first + 1, first + 2});
    }
}

struct Case {
    std::string name;
    std::function<Batch()> make;
    SDL_Rect viewport{0, 0, 0, 0}; ///< none when empty
    SDL_Rect clip{0, 0, 0, 0};     ///< none when empty
    std::vector<SDL_Rect> spots{}; ///< drawn only within these (surface pixels); none: everywhere
};

Batch linesAndCones() {
    const SDL_Color warm = color(255, 210, 122, 200), rim = color(255, 210, 122, 80);
    Batch b;
    quad(b, 10.0f, 10.0f, 300.0f, 14.0f, 0.0f, color(250, 250, 250, 90));
    quad(b, 20.0f, 5.0f, 40.0f, 180.0f, 0.0f, color(250, 250, 250, 90));
    quad(b, 30.3f, 40.7f, 200.2f, 43.9f, 30.0f, color(10, 200, 30, 160));
    quad(b, 50.0f, 50.0f, 90.0f, 90.0f, 0.0f, color(10, 200, 30, 255));
    fan(b, 70.0f, 70.0f, 50.0f, 0.0f, 3.0f, 12, warm, rim);
    quad(b, 60.0f, 60.0f, 80.0f, 80.0f, 0.0f, color(90, 20, 20, 120));
    return b;
}

TEST(SurfaceTriangles, DrawTheSamePixelsAsTheRenderersOwnGeometry) {
    const SDL_Color warm = color(255, 210, 122, 200), rim = color(255, 210, 122, 80);
    const std::vector<Case> cases = {
        {"light cones",
         [&] {
             Batch b;
             fan(b, 120.5f, 90.25f, 95.0f, -0.6f, 0.7f, 14, warm, rim);
             fan(b, 150.0f, 100.0f, 70.0f, 2.0f, 3.4f, 9, warm, rim);
             return b;
         }},
        {"discs of one colour",
         [&] {
             Batch b;
             fan(b, 60.0f, 60.0f, 40.0f, 0.0f, 6.2832f, 24, warm, warm);
             fan(b, 64.0f, 70.0f, 30.0f, 0.0f, 6.2832f, 18, color(20, 30, 200, 255), color(20, 30, 200, 255));
             return b;
         }},
        {"lines, leaning and square, over each other", linesAndCones},
        {"lines, leaning and square, within spots, shaken and clipped",
         linesAndCones,
         {-7, 5, W, H},
         {10, 0, 250, 170},
         {{0, 0, 48, 32}, {48, 0, 80, 16}, {16, 48, 64, 64}, {100, 30, 200, 20}}},
        {"random triangles",
         [] {
             Batch b;
             std::mt19937 rng(7);
             randomTriangles(b, rng, 400);
             return b;
         }},
        {"random triangles, shaken and clipped",
         [] {
             Batch b;
             std::mt19937 rng(11);
             randomTriangles(b, rng, 300);
             return b;
         },
         {-7, 5, W, H},
         {40, 30, 150, 90}},
    };
    // Blended by its own blend as it fills, or gathered and blended through the blit.
    for (const bool ownBlend : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (ownBlend ? ", own blend" : ", through the blit"));
            const Batch batch = c.make();
            Canvas own(3), theirs(3);
            SurfaceTriangles triangles(own.surface, ownBlend);
            for (Canvas* canvas : {&own, &theirs}) {
                if (c.viewport.w > 0) SDL_RenderSetViewport(canvas->renderer, &c.viewport);
                if (c.clip.w > 0) SDL_RenderSetClipRect(canvas->renderer, &c.clip);
            }
            // Within spots: as the renderer draws with each spot added to its clip in turn.
            std::vector<SDL_Rect> clips;
            for (const SDL_Rect& spot : c.spots) {
                SDL_Rect rel{spot.x - c.viewport.x, spot.y - c.viewport.y, spot.w, spot.h};
                if (c.clip.w == 0 || SDL_IntersectRect(&rel, &c.clip, &rel) == SDL_TRUE) clips.push_back(rel);
            }
            if (c.spots.empty()) clips.push_back(c.clip);
            for (const SDL_Rect& clip : clips) {
                SDL_RenderSetClipRect(theirs.renderer, clip.w > 0 ? &clip : nullptr);
                SDL_RenderGeometry(theirs.renderer, nullptr, batch.vertices.data(),
                                   static_cast<int>(batch.vertices.size()), batch.indices.data(),
                                   static_cast<int>(batch.indices.size()));
                SDL_RenderFlush(theirs.renderer);
            }
            triangles.draw(own.renderer, batch.vertices.data(), static_cast<int>(batch.vertices.size()),
                           batch.indices.data(), static_cast<int>(batch.indices.size()),
                           c.spots.empty() ? nullptr : &c.spots);
            SDL_RenderFlush(own.renderer);
            const auto a = own.pixels(), b = theirs.pixels();
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i] != b[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "first at " << first % W << "," << first / W << ": " << std::hex
                                  << a[first] << " against " << b[first];
            EXPECT_NE(b, Canvas(3).pixels()) << "the case draws something";
        }
}

} // namespace
} // namespace ghost::sdl
